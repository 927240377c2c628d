/*
 * Edits the entries of a LocalVariableTable attribute, with five text fields for the selected one.
 * The fields are locked until Edit entry is pressed; typed text reaches the draft through
 * StoreShown(), called both by Save entry and when the dialog is accepted. shown_row_ and shown_
 * remember which entry the fields belong to and the texts they were filled with, and a store
 * compares against these. The name and descriptor choosers instead write the entry directly and
 * update shown_ to match.
 */
#include "ui/editors/local_variable_table_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include <limits>

#include "text/attribute_editor_text.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/editor_dialog.h"

namespace vel {

namespace {

// The order must match Field, as must the order of the texts in ShowSelected().
constexpr std::array<const char*, CDlgEditLocalVariableTable::kFieldCount> kLabels{"Start PC:", "Length:", "Index:",
                                                                                   "Name:", "Descriptor:"};

}  // namespace

CDlgEditLocalVariableTable::CDlgEditLocalVariableTable(AppContext& context, ConstantPool& pool,
                                                       CAttrLocalVariableTable& body, QWidget* parent)
    : CDlgTableAttribute(context, pool, QStringLiteral("Edit LocalVariableTable"),
                         {"localvars_menu", command::kLocalVarAdd, command::kLocalVarDelete}, parent),
      body_(body) {
    for (int i = 0; i < kFieldCount; ++i) {
        // Only the name and the descriptor get a chooser button; the other three fields are typed.
        const auto [edit, choose] = AddField(kLabels[static_cast<std::size_t>(i)], i == kName || i == kDescriptor);
        // A name too long to store is refused, never cut without a word.
        edit->setMaxLength(std::numeric_limits<int>::max());
        fields_[static_cast<std::size_t>(i)] = edit;
        if (i == kName) choose_name_ = choose;
        if (i == kDescriptor) choose_descriptor_ = choose;
    }
    edit_entry_ = new QPushButton(QStringLiteral("Edit entry"), this);
    save_entry_ = new QPushButton(QStringLiteral("Save entry"), this);
    auto* entry_buttons = new QHBoxLayout;
    entry_buttons->addWidget(edit_entry_);
    entry_buttons->addWidget(save_entry_);
    entry_buttons->addStretch();
    AddControls(entry_buttons);
    // Enter is steered by SetEditMode(), which moves the default between two buttons, so neither
    // of these may claim it through focus.
    for (QPushButton* button : {edit_entry_, save_entry_}) button->setAutoDefault(false);

    connect(edit_entry_, &QPushButton::clicked, this, [this] { SetEditMode(true); });
    connect(save_entry_, &QPushButton::clicked, this, &CDlgEditLocalVariableTable::SaveEntry);
    // This goes to the override below and not to QDialog::accept directly, so text still in the
    // fields is stored first.
    connect(saveButton(), &QPushButton::clicked, this, &CDlgEditLocalVariableTable::accept);
    connect(choose_name_, &QPushButton::clicked, this, [this] { ChooseName(false); });
    connect(choose_descriptor_, &QPushButton::clicked, this, [this] { ChooseName(true); });
    Finish();
}

// Finds the entry by the remembered row and not by the list's current selection, because the texts
// in the fields belong to that row. The bounds check covers a remembered row past the end of a
// body that has since become shorter.
local_vars* CDlgEditLocalVariableTable::Shown() {
    if (shown_row_ < 0 || static_cast<std::size_t>(shown_row_) >= body_.items().size()) return nullptr;
    return body_.items()[static_cast<std::size_t>(shown_row_)].get();
}

void CDlgEditLocalVariableTable::AppendEmptyEntry() {
    body_.items().push_back(
        std::make_unique<local_vars>(context_.logger.get(), &pool_, 0, 0, 0, 0, 0));
}

void CDlgEditLocalVariableTable::EraseEntry(std::size_t row) {
    body_.items().erase(body_.items().begin() + static_cast<std::ptrdiff_t>(row));
}

void CDlgEditLocalVariableTable::ShowSelected() {
    const int row = SelectedEntry();
    if (row < 0) {
        // With the row forgotten, Shown() gives null and a later store has nothing to write.
        shown_row_ = -1;
        for (QLineEdit* edit : fields_) edit->clear();
        return;
    }
    shown_row_ = row;
    // These texts are kept as the baseline that StoreShown() passes along with the edited ones.
    shown_ = LocalVariableTextsOf(pool_, *body_.items()[static_cast<std::size_t>(row)]);
    const std::array<const std::u16string*, kFieldCount> texts{&shown_.start_pc, &shown_.length, &shown_.index,
                                                               &shown_.name, &shown_.descriptor};
    for (std::size_t i = 0; i < texts.size(); ++i) fields_[i]->setText(ToQString(*texts[i]));
    // A freshly shown entry starts locked, whatever mode the previous one was in.
    SetEditMode(false);
}

void CDlgEditLocalVariableTable::SetEditMode(bool editing) {
    for (QLineEdit* edit : fields_) edit->setEnabled(editing);
    for (QPushButton* button : {choose_name_, choose_descriptor_, save_entry_}) button->setEnabled(editing);
    edit_entry_->setEnabled(!editing);
    // Enter saves the entry while it is edited, and saves the editor otherwise.
    (editing ? save_entry_ : saveButton())->setDefault(true);
    (editing ? saveButton() : save_entry_)->setDefault(false);
}

bool CDlgEditLocalVariableTable::StoreShown() {
    local_vars* entry = Shown();
    // Nothing shown counts as success, so an empty table can still be saved.
    if (!entry) return true;
    LocalVariableTexts edited{ToU16(fields_[kStartPc]->text()), ToU16(fields_[kLength]->text()),
                              ToU16(fields_[kIndex]->text()), ToU16(fields_[kName]->text()),
                              ToU16(fields_[kDescriptor]->text())};
    // On refusal shown_ keeps the old baseline and the fields keep what was typed, so the user can
    // correct it and try again.
    if (StoreLocalVariableTexts(pool_, context_.logger.get(), *entry, shown_, edited) == LocalVariableStore::kRefused) {
        ShowEditorError(context_, this, kIncorrectValuesMessage);
        return false;
    }
    // The stored texts become the new baseline: pressing Save right after Save entry compares
    // equal texts.
    shown_ = std::move(edited);
    return true;
}

void CDlgEditLocalVariableTable::SaveEntry() {
    // After a refusal the entry stays in edit mode.
    if (!StoreShown()) return;
    SetEditMode(false);
    // The list is rebuilt because the stored name may differ from the one listed.
    Fill();
}

void CDlgEditLocalVariableTable::accept() {
    // A refused entry keeps the whole dialog open.
    if (StoreShown()) QDialog::accept();
}

void CDlgEditLocalVariableTable::ChooseName(bool descriptor) {
    local_vars* entry = Shown();
    if (!entry) return;
    // The chooser starts from the index in the entry, not from text typed but not yet stored.
    const std::uint16_t current = descriptor ? entry->DescriptorIndex() : entry->NameIndex();
    std::optional<std::uint16_t> chosen = ChooseIndex(context_, this, pool_, UxMode::kUtf8, current);
    if (!chosen || *chosen == current) return;
    std::u16string text = IndexText(pool_, *chosen);
    // The field is set before the text is moved into shown_ below, since the move would leave
    // nothing dependable to show.
    fields_[descriptor ? kDescriptor : kName]->setText(ToQString(text));
    if (descriptor) {
        // Entry, field and baseline change together. If descriptor 5 becomes 12, all three stand
        // for entry 12, and the next store does not take the choice for typed text.
        entry->SetDescriptorIndex(*chosen);
        shown_.descriptor = std::move(text);
    } else {
        entry->SetNameIndex(*chosen);
        shown_.name = std::move(text);
    }
    if (!descriptor) Fill();
}

}  // namespace vel
