#pragma once
// A table of text cells under column titles, with the list behaviour of the program's lists: one
// selected row at a time, a double click and a right-click reported to the window that holds it (the
// right button does not select, so a context menu acts on the row selected before). The model holds
// no cells of its own: it asks its owner for a cell's text when the view paints it.

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <string_view>

namespace vel {

class TextTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using RowCount = std::function<int()>;
    // The cell's text; the view needs to stay valid only until the next call.
    using CellText = std::function<std::u16string_view(int row, int column)>;

    TextTableModel(QStringList titles, RowCount row_count, CellText cell_text, QObject* parent = nullptr);

    // Tells the views that every row may have changed (and how many there are).
    void Reset();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList titles_;
    RowCount row_count_;
    CellText cell_text_;
};

class TextTableView final : public QTableView {
    Q_OBJECT
public:
    explicit TextTableView(QWidget* parent = nullptr);

    // The selected row; -1 for none.
    int SelectedRow() const;
    // Selects `row` only (and makes it current); -1 or a row beyond the table clears the selection.
    void SelectRow(int row);
    // Every column but the last as wide as its widest cell or title; the last takes the rest.
    void FitColumns();

signals:
    // Before the table handles the double click; -1 outside the rows.
    void doubleClickReported(int row);
    // After the table has handled the release of the right button; `global` is the mouse position.
    void rightClicked(const QPoint& global);

protected:
    // Rows are as high as a line of the table's font.
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace vel
