/*
 * Extends QListView with helpers that work in row numbers, where -1 stands for no row, and with
 * signals that let a holder step in. Keys are offered first and reach QListView only if no
 * receiver claims them; left presses and double clicks are reported and then handled as usual; a
 * right click is reported on its release. User scrolling is noticed in two places, the scroll
 * bars' actions and the wheel, which share wheel_scrolling_ so that one wheel event gives at most
 * one report. A holder can measure its texts with MeasureRowWidth and pass the result to
 * SetRowWidth.
 */
#include "ui/common/list_view.h"

#include <QKeyEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>

#include "text/list_text.h"
#include "ui/common/qt_text.h"

namespace vel {

// Replaces the width of the size hint with one set by the list, so that horizontal scrolling can
// cover the widest text and not just the row that was measured.
class ListView::RowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // 0 keeps the natural width of the row.
    int row_width = 0;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (row_width > 0) size.setWidth(row_width);
        return size;
    }
};

ListView::ListView(QWidget* parent) : QListView(parent), delegate_(new RowDelegate(this)) {
    setItemDelegate(delegate_);
    // The view measures one row and uses its size for the rest, which keeps long lists quick to
    // lay out.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The right button is the list's own: the holder opens its menu on the release report.
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    // Scroll bar actions are the user's (setValue from code triggers none); a wheel turn reaches the
    // bar as actions too, and is reported once by wheelEvent.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QAbstractSlider::actionTriggered, this, [this](int action) {
            if (action != QAbstractSlider::SliderNoAction && !wheel_scrolling_) emit scrolledByUser();
        });
    }
}

int ListView::RowAt(const QPoint& pos) const {
    QModelIndex index = indexAt(pos);
    return index.isValid() ? index.row() : -1;
}

int ListView::SelectedRow() const {
    if (!selectionModel()) return -1;
    QModelIndex current = selectionModel()->currentIndex();
    // The current row can be unselected. The selection then decides, with its topmost row, since
    // selectedRows() promises no order.
    if (current.isValid() && selectionModel()->isSelected(current)) return current.row();
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    int first = rows.front().row();
    for (const QModelIndex& index : rows) first = std::min(first, index.row());
    return first;
}

void ListView::SelectRow(int row) {
    if (!model() || !selectionModel()) return;
    QModelIndex index = row >= 0 ? model()->index(row, 0) : QModelIndex();
    // A negative row, or one for which the model has no index, clears both the selection and the
    // current row.
    if (!index.isValid()) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void ListView::ShowRow(int row) {
    SelectRow(row);
    if (row >= 0 && model() && row < model()->rowCount()) scrollTo(model()->index(row, 0));
    // The list takes the focus even when the row is out of range and nothing was selected.
    setFocus(Qt::OtherFocusReason);
}

// Looks just inside the viewport's corner; an empty list gives -1.
int ListView::TopRow() const { return RowAt(QPoint(1, 1)); }

void ListView::ScrollToTopRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount()) return;
    // The scroll range still applies: rows near the end may stop below the top edge.
    scrollTo(model()->index(row, 0), QAbstractItemView::PositionAtTop);
}

std::optional<std::u16string> ListView::RowsText(bool selected_only) const {
    if (!model()) return std::nullopt;
    std::vector<int> rows;
    if (selected_only) {
        if (selectionModel()) {
            for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
        }
        // Puts the rows in list order: a selection reported as 7, 2, 5 is joined as 2, 5, 7.
        std::sort(rows.begin(), rows.end());
    } else {
        rows.resize(static_cast<std::size_t>(model()->rowCount()));
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    }
    // Declared outside the callback because the returned view points into it. Each call overwrites
    // it, so a row's text is valid only until the next one is asked for.
    std::u16string row_text;
    return JoinListRows(rows.size(), [&](std::size_t i) -> std::u16string_view {
        row_text = ToU16(model()->index(rows[i], 0).data().toString());
        return row_text;
    });
}

void ListView::SetRowWidth(int width) {
    delegate_->row_width = width;
    // The cached row size is measured again on the next layout.
    setUniformItemSizes(false);
    setUniformItemSizes(true);
    scheduleDelayedItemsLayout();
}

int ListView::MeasureRowWidth(const std::vector<std::u16string>& rows) const {
    constexpr int kMargin = 10;
    QFontMetrics metrics(font());
    int widest = 0;
    if (QFontInfo(font()).fixedPitch()) {
        // Every character takes the same width: the row with the most characters is the widest, and
        // laying out one row instead of thousands keeps a long Code text quick to show.
        auto longest = std::max_element(rows.begin(), rows.end(),
                                        [](const std::u16string& a, const std::u16string& b) { return a.size() < b.size(); });
        if (longest != rows.end()) widest = metrics.horizontalAdvance(ToQString(*longest));
    } else {
        for (const std::u16string& row : rows) widest = std::max(widest, metrics.horizontalAdvance(ToQString(row)));
    }
    // With no rows the result is the margin alone, 10, and so never the 0 that would switch the
    // fixed width off.
    return widest + kMargin;
}

void ListView::keyPressEvent(QKeyEvent* event) {
    bool handled = false;
    // Receivers answer through a pointer to a local variable, so they must be connected directly;
    // a queued call would come too late. A printable key that nobody claims is offered a second
    // time, as a character.
    emit keyOffered(event, &handled);
    if (!handled && !event->text().isEmpty() && event->text().front().isPrint()) {
        emit characterOffered(event, &handled);
    }
    if (handled) return;
    QListView::keyPressEvent(event);
}

void ListView::mousePressEvent(QMouseEvent* event) {
    // Not passed to QListView, so a right press leaves the selection as it is.
    if (event->button() == Qt::RightButton) return;
    // Sent before QListView handles the press, so a receiver still sees the old selection; the row
    // is -1 on empty space.
    if (event->button() == Qt::LeftButton) emit leftPressed(RowAt(event->position().toPoint()));
    QListView::mousePressEvent(event);
}

void ListView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) emit rightClicked(event->globalPosition().toPoint());
}

void ListView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit doubleClickReported(RowAt(event->position().toPoint()));
    QListView::mouseDoubleClickEvent(event);
}

void ListView::wheelEvent(QWheelEvent* event) {
    int before_vertical = verticalScrollBar()->value();
    int before_horizontal = horizontalScrollBar()->value();
    // Keeps the scroll bar actions that the wheel causes from being reported one by one.
    wheel_scrolling_ = true;
    QListView::wheelEvent(event);
    wheel_scrolling_ = false;
    // Comparing positions means that a wheel turn at the end of the range, which moves nothing, is
    // not reported.
    if (verticalScrollBar()->value() != before_vertical || horizontalScrollBar()->value() != before_horizontal) {
        emit scrolledByUser();
    }
}

}  // namespace vel
