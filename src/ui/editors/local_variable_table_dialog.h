#pragma once
// "Edit LocalVariableTable": the entries of a LocalVariableTable attribute, listed by name, with
// the selected entry's five fields. "Edit entry" unlocks the fields; "Save entry", "Close", Escape
// and closing the window store what the user changed in them (nothing else: opening and closing
// the editor leaves the class as it was). Every change is made in the body at once and marks the
// class modified.

#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "model/attribute_types.h"
#include "text/local_variable_edit.h"

class QLineEdit;
class QMenu;
class QPushButton;

namespace vel {

class ListView;
class RowTextModel;

class CDlgEditLocalVariableTable final : public QDialog {
    Q_OBJECT
public:
    enum Field { kStartPc, kLength, kIndex, kName, kDescriptor, kFieldCount };

    CDlgEditLocalVariableTable(AppContext& context, CAttrLocalVariableTable& body, QWidget* parent);

    ListView* list() const { return list_; }
    QLineEdit* field(Field which) const { return fields_[which]; }
    QPushButton* nameButton() const { return choose_name_; }
    QPushButton* descriptorButton() const { return choose_descriptor_; }
    QPushButton* editEntryButton() const { return edit_entry_; }
    QPushButton* saveEntryButton() const { return save_entry_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* closeButton() const { return close_; }
    QMenu* menu() const { return menu_; }

    // A command of the list's menu: "Add Local Variable" or "Delete Local Variable".
    void RunCommand(int command);

    // Escape, "Close" and closing the window: stores the fields, then closes; stays open with a
    // message when a changed number is not one.
    void reject() override;

private:
    local_vars* Shown();
    void Fill();
    void ShowSelected();
    void SetEditMode(bool editing);
    bool StoreShown();
    void SaveEntry();
    void Add();
    void Delete();
    void ChooseName(bool descriptor);

    AppContext& context_;
    CAttrLocalVariableTable& body_;
    std::vector<std::u16string> rows_;
    // The entry whose fields the edits show (-1 for none) and the texts they were given, which
    // tell what the user changed.
    int shown_row_ = -1;
    LocalVariableTexts shown_;
    RowTextModel* model_;
    ListView* list_;
    std::array<QLineEdit*, kFieldCount> fields_{};
    QPushButton* choose_name_;
    QPushButton* choose_descriptor_;
    QPushButton* edit_entry_;
    QPushButton* save_entry_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* close_;
    QMenu* menu_;
};

}  // namespace vel
