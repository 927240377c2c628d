#pragma once
// "Edit LocalVariableTable": the entries of a LocalVariableTable attribute, listed by name, with
// the selected entry's five fields. "Edit entry" unlocks the fields; "Save entry" and "Save" store
// what the user changed in them (nothing else: opening and saving the editor leaves the class as
// it was). It works on a draft of the body and of the pool, to which new names are added (see
// CDlgTableAttribute).

#include <array>

#include "model/attribute_types.h"
#include "text/local_variable_edit.h"
#include "ui/editors/table_attribute_dialog.h"

namespace vel {

class CDlgEditLocalVariableTable final : public CDlgTableAttribute {
    Q_OBJECT
public:
    enum Field { kStartPc, kLength, kIndex, kName, kDescriptor, kFieldCount };

    // `body` is a draft whose entries point at `pool`, a draft of the pool.
    CDlgEditLocalVariableTable(AppContext& context, ConstantPool& pool, CAttrLocalVariableTable& body, QWidget* parent);

    QLineEdit* field(Field which) const { return fields_[which]; }
    QPushButton* nameButton() const { return choose_name_; }
    QPushButton* descriptorButton() const { return choose_descriptor_; }
    QPushButton* editEntryButton() const { return edit_entry_; }
    QPushButton* saveEntryButton() const { return save_entry_; }

    // "Save": stores the fields, then closes saved; stays open with a message when a changed number
    // is not one.
    void accept() override;

private:
    std::size_t EntryCount() const override { return body_.items().size(); }
    std::uint16_t EntryNameIndex(std::size_t row) const override { return body_.items()[row]->NameIndex(); }
    void AppendEmptyEntry() override;
    void EraseEntry(std::size_t row) override;
    void ShowSelected() override;

    local_vars* Shown();
    void SetEditMode(bool editing);
    bool StoreShown();
    void SaveEntry();
    void ChooseName(bool descriptor);

    CAttrLocalVariableTable& body_;
    // The entry whose fields the edits show (-1 for none) and the texts they were given, which
    // tell what the user changed.
    int shown_row_ = -1;
    LocalVariableTexts shown_;
    std::array<QLineEdit*, kFieldCount> fields_{};
    QPushButton* choose_name_;
    QPushButton* choose_descriptor_;
    QPushButton* edit_entry_;
    QPushButton* save_entry_;
};

}  // namespace vel
