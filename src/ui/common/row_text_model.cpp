/*
 * Serves a flat list from two callbacks, asking the owner for the count and the text whenever Qt
 * does.
 */
#include "ui/common/row_text_model.h"

#include "ui/common/qt_text.h"

namespace vel {

RowTextModel::RowTextModel(RowCount row_count, RowText row_text, QObject* parent)
    : QAbstractListModel(parent), row_count_(std::move(row_count)), row_text_(std::move(row_text)) {}

void RowTextModel::Reset() {
    beginResetModel();
    endResetModel();
}

int RowTextModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : row_count_(); }

QVariant RowTextModel::data(const QModelIndex& index, int role) const {
    // The count is checked again here, so row_text_ is not called for a row that has gone.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= row_count_()) return {};
    return ToQString(row_text_(index.row()));
}

}  // namespace vel
