#pragma once
// What the editors of a table attribute (InnerClasses, LocalVariableTable) share: the entries
// listed by name on the left, the selected entry's fields in a grid on the right, "+" and "-" (and
// the list's menu) to append an empty entry and to delete the selected one, and "Cancel" and
// "Save" below. The editor works on a draft of the body and of the constant pool: "Save" accepts
// the dialog, whose caller applies the draft as one command; "Cancel", Escape and closing the
// window leave the class as it was.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_context.h"

class QGridLayout;
class QLayout;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vel {

class ListView;
class RowTextModel;

class CDlgTableAttribute : public QDialog {
    Q_OBJECT
public:
    ListView* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }
    QMenu* menu() const { return menu_; }

    // A command of the list's menu: its add or its delete command.
    void RunCommand(int command);

protected:
    // The list's context menu is the menu resource `menu_name`, whose commands are `add_command`
    // and `delete_command`.
    struct ListMenu {
        const char* menu_name;
        int add_command;
        int delete_command;
    };

    // The widgets of one field: its edit and, where the field has one, its "..." chooser button.
    struct FieldControls {
        QLineEdit* edit;
        QPushButton* choose;
    };

    // `pool` is the draft of the constant pool that the body's entries point at.
    CDlgTableAttribute(AppContext& context, ConstantPool& pool, const QString& title, ListMenu menu, QWidget* parent);

    // Adds the next field row of the grid: its label, its edit and, when asked, a "..." button.
    FieldControls AddField(const char* label, bool with_chooser);
    // Adds a row of further controls below the fields.
    void AddControls(QLayout* row);
    // Ends the construction of a derived editor: lays out the list and the buttons, fills the list
    // and shows its first entry.
    void Finish();

    // The selected row when it names an entry of the body; -1 otherwise.
    int SelectedEntry() const;
    // Lists the entries again by name and keeps the selection, without showing it anew (the fields
    // keep what they show, typed text included).
    void Fill();

    AppContext& context_;
    ConstantPool& pool_;

private:
    virtual std::size_t EntryCount() const = 0;
    // The Utf8 index that names the entry in the list.
    virtual std::uint16_t EntryNameIndex(std::size_t row) const = 0;
    virtual void AppendEmptyEntry() = 0;
    virtual void EraseEntry(std::size_t row) = 0;
    // Shows the selected entry (or none) in the fields.
    virtual void ShowSelected() = 0;

    void Add();
    void Delete();

    ListMenu commands_;
    std::vector<std::u16string> rows_;
    RowTextModel* model_;
    ListView* list_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* cancel_;
    QPushButton* save_;
    QMenu* menu_;
    QGridLayout* layout_;
    int next_row_ = 0;
};

}  // namespace vel
