/*
 * Serves a vector of prepared listing rows to a Qt view as a read-only table of three text
 * columns. SetRows swaps the whole vector inside a model reset, and the view then pulls counts,
 * titles and cell text through the overrides. Only the displayed text is cut; Rows() still hands
 * out the full strings for searching and copying.
 */
#include "ui/code/code_listing_model.h"

#include "ui/common/qt_text.h"

namespace vel {

namespace {

// A view shows at most this much of a cell; a 64 KB switch's hex text would otherwise be laid out
// whole on every paint.
constexpr std::size_t kShownCellLength = 2048;

QString CellText(const std::u16string& text) {
    return ToQString(std::u16string_view(text).substr(0, kShownCellLength));
}

}  // namespace

void CodeListingModel::SetRows(std::vector<CodeListingRow> rows) {
    // The reset makes attached views drop their selection and current row, so a caller that wants
    // the current row back must set it again afterwards.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int CodeListingModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and a cell of a flat table has no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CodeListingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant CodeListingModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const CodeListingRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
        case kAddressColumnIndex: return CellText(row.address);
        case kHexColumnIndex: return CellText(row.hex);
        case kInstructionColumnIndex: return CellText(row.text);
        default: return {};
    }
}

QVariant CodeListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    switch (section) {
        case kAddressColumnIndex: return QStringLiteral("Address");
        case kHexColumnIndex: return QStringLiteral("Hex");
        case kInstructionColumnIndex: return QStringLiteral("Instruction");
        default: return {};
    }
}

}  // namespace vel
