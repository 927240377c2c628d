/*
 * Pairs a table model that fetches its cells through callbacks with a view that selects one whole
 * row at a time. The model stores only the column titles, so its owner calls Reset when the rows
 * change. The view reports right clicks and double clicks as signals and leaves the reaction to
 * whoever holds it.
 */
#include "ui/common/text_table.h"

#include <QHeaderView>
#include <QMouseEvent>

#include "ui/common/qt_text.h"

namespace vel {

TextTableModel::TextTableModel(QStringList titles, RowCount row_count, CellText cell_text, QObject* parent)
    : QAbstractTableModel(parent),
      titles_(std::move(titles)),
      row_count_(std::move(row_count)),
      cell_text_(std::move(cell_text)) {}

void TextTableModel::Reset() {
    beginResetModel();
    endResetModel();
}

int TextTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : row_count_(); }

int TextTableModel::columnCount(const QModelIndex& parent) const {
    // A cell has no children, so a valid parent has no columns; the table is flat.
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= row_count_()) return {};
    return ToQString(cell_text_(index.row(), index.column()));
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The base class answers other roles, the vertical header and sections out of range.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= titles_.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return titles_[section];
}

TextTableView::TextTableView(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);
    // The right button is the holder's: it opens its menu on the release report.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The viewport is a widget of its own that receives the mouse events, so it needs the policy
    // as well.
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    verticalHeader()->hide();
    // Every row as high as the first: no row is measured, however many there are.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Four pixels more than the font's height: a font 15 pixels high gives rows of 19.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int TextTableView::SelectedRow() const {
    // There is no selection model until a model has been set.
    if (!selectionModel()) return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TextTableView::SelectRow(int row) {
    if (!model() || !selectionModel()) return;
    // A row beyond the end also gives an invalid index, so it clears the selection just as -1
    // does. Clearing drops the current index too.
    const QModelIndex index = row >= 0 ? model()->index(row, 0) : QModelIndex();
    if (!index.isValid()) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TextTableView::FitColumns() {
    if (!model()) return;
    // The last column is left out because it stretches to fill the view: with three columns, 0 and
    // 1 are fitted.
    for (int column = 0; column + 1 < model()->columnCount(); ++column) resizeColumnToContents(column);
}

void TextTableView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The fixed row height does not follow the font by itself, so it is worked out again as in the
    // constructor.
    if (event->type() == QEvent::FontChange) verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void TextTableView::mousePressEvent(QMouseEvent* event) {
    // The base class would select the row under the mouse; dropping the press keeps the earlier
    // selection for the menu.
    if (event->button() == Qt::RightButton) return;
    QTableView::mousePressEvent(event);
}

void TextTableView::mouseReleaseEvent(QMouseEvent* event) {
    // The right button never selects, on its release either.
    if (event->button() == Qt::RightButton) {
        emit rightClicked(event->globalPosition().toPoint());
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void TextTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // Sent before the base class acts; -1 means the double click hit no cell.
        emit doubleClickReported(index.isValid() ? index.row() : -1);
    }
    QTableView::mouseDoubleClickEvent(event);
}

}  // namespace vel
