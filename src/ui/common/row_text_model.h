#pragma once
// A list model that holds no rows of its own: it asks its owner for the number of rows and for a
// row's text when the view paints it, so a list of 65,535 rows costs no more to fill than one of
// ten. The owner calls Reset after the rows changed.

#include <QAbstractListModel>

#include <functional>
#include <string_view>

namespace vel {

class RowTextModel final : public QAbstractListModel {
    Q_OBJECT
public:
    using RowCount = std::function<int()>;
    // The row's text; the view needs to stay valid only until the next call.
    using RowText = std::function<std::u16string_view(int row)>;

    RowTextModel(RowCount row_count, RowText row_text, QObject* parent = nullptr);

    // Tells the views that every row may have changed (and how many there are).
    void Reset();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    RowCount row_count_;
    RowText row_text_;
};

}  // namespace vel
