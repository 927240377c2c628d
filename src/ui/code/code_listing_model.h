#pragma once
// The code listing's rows as one table model of three columns (address, hex bytes, instruction),
// so that one view shows them with one current row, one selection and one scroll position.

#include <QAbstractTableModel>

#include <vector>

#include "text/code_listing.h"

namespace vel {

class CodeListingModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kAddressColumnIndex = 0;
    static constexpr int kHexColumnIndex = 1;
    static constexpr int kInstructionColumnIndex = 2;

    explicit CodeListingModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Replaces every row.
    void SetRows(std::vector<CodeListingRow> rows);
    const std::vector<CodeListingRow>& Rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<CodeListingRow> rows_;
};

}  // namespace vel
