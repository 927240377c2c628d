#pragma once
// The list window: a resizable window with a search box over a list of text rows, in one of three
// modes: the places that use a constant pool entry, the text of an attribute, or a plain text
// report. Its rows are made when it opens; it keeps no pointer into the model. In the references
// mode a double click or Enter on a row closes the window and shows that place in the main window.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_context.h"

class QCheckBox;
class QLineEdit;
class QMenu;

namespace vel {

class ListView;
class RowTextModel;
class attribute_info;

class ListWindow final : public QDialog {
    Q_OBJECT
public:
    enum class Mode { kAttribute = 0, kReferences = 1, kPlainText = 2 };

    // The places of the class that use constant pool entry `index`, one rendered row each, then a
    // row per code that could not be searched; the caption gives their numbers, or "References
    // (error)" when the search failed.
    static ListWindow* ForReferences(AppContext& context, std::uint16_t index, QWidget* parent);
    // The attribute's text lines under its name in the disassembler font.
    static ListWindow* ForAttribute(AppContext& context, const attribute_info& attribute, QWidget* parent);
    // A plain text, cut into rows, in the disassembler font, without caption.
    static ListWindow* ForText(AppContext& context, std::u16string_view text, QWidget* parent);

    Mode mode() const { return mode_; }
    const std::vector<std::u16string>& rows() const { return rows_; }
    ListView* list() const { return list_; }
    QLineEdit* searchEdit() const { return search_; }
    QCheckBox* caseSensitiveBox() const { return case_sensitive_; }
    QMenu* copyMenu() const { return copy_menu_; }

    // Searches from the selected row on and selects the row found ("<" is backward).
    void SearchForward();
    void SearchBackward();
    // References mode: closes the window and shows the place of `row` in the main window.
    void GoToRow(int row);

private:
    ListWindow(AppContext& context, Mode mode, std::vector<std::u16string> rows, QWidget* parent);

    void KeyOffered(QKeyEvent* event, bool* handled);

    void Search(bool backward);
    void SearchTextEdited();
    void CaseSensitiveToggled(bool checked);
    void ShowCopyMenu(const QPoint& global);
    void Copy(bool selected_only);

    AppContext& context_;
    Mode mode_;
    std::vector<std::u16string> rows_;
    std::vector<std::u16string> paths_;  // references mode: the path of each row
    RowTextModel* model_;
    ListView* list_;
    QLineEdit* search_;
    QCheckBox* case_sensitive_;
    QMenu* copy_menu_;
};

}  // namespace vel
