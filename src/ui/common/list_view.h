#pragma once
// The list of every window: a QListView with the program's list behaviour. The window that holds a
// list learns of key presses and typed characters before the list acts on them (and may take them
// away), of scrolling by the user, of left presses and double clicks before the list handles them,
// and of right-clicks after the list has handled the release. A right press does not select a row,
// so a context menu acts on the row selected before. Rows all have the same height.

#include <QListView>

#include <optional>
#include <string>
#include <vector>

namespace vel {

// The numbers of the list reports, as the windows of the program know them.
inline constexpr int kListKeyMessage = 2670;        // a key press offered to the window
inline constexpr int kListCharMessage = 2671;       // a typed character offered to the window
inline constexpr int kListScrolledNotification = 6;
inline constexpr int kListLeftPressNotification = 7;
inline constexpr int kListRightClickNotification = 8;
inline constexpr int kListDoubleClickNotification = 9;

class ListView : public QListView {
    Q_OBJECT
public:
    explicit ListView(QWidget* parent = nullptr);

    // The selected row (the current one when several are selected); -1 for none.
    int SelectedRow() const;
    // Selects `row` only (and makes it current); -1 or a row beyond the list clears the selection.
    void SelectRow(int row);
    // Selects `row` only, scrolls it into view and gives the list the keyboard focus; a row beyond
    // the list clears the selection.
    void ShowRow(int row);
    int TopRow() const;
    void ScrollToTopRow(int row);

    // The texts of every row, or of the selected rows only, in list order, each followed by CR LF;
    // none when no row is taken.
    std::optional<std::u16string> RowsText(bool selected_only) const;

    // Rows share the first row's size, so a list whose rows differ in width is told how wide its
    // widest row is (in pixels) for its horizontal scroll bar; 0 goes back to the first row's width.
    void SetRowWidth(int width);
    // The width of the widest of `rows` in the list's font, plus a margin. In a fixed-pitch font only
    // the row with the most characters is measured.
    int MeasureRowWidth(const std::vector<std::u16string>& rows) const;

signals:
    // kListKeyMessage and kListCharMessage: set `*handled` to keep the list from acting on it.
    void keyOffered(QKeyEvent* event, bool* handled);
    void characterOffered(QKeyEvent* event, bool* handled);
    // kListScrolledNotification: the user scrolled by the scroll bar or the mouse wheel.
    void scrolledByUser();
    // kListLeftPressNotification, before the list handles the press.
    void leftPressed(int row);
    // kListDoubleClickNotification, before the list handles the double click.
    void doubleClickReported(int row);
    // kListRightClickNotification, after the list has handled the release; `global` is the mouse
    // position for a context menu.
    void rightClicked(const QPoint& global);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int RowAt(const QPoint& pos) const;

    class RowDelegate;
    RowDelegate* delegate_;
    bool wheel_scrolling_ = false;
};

}  // namespace vel
