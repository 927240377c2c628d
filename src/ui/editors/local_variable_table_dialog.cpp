#include "ui/editors/local_variable_table_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <limits>

#include "text/attribute_editor_text.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

namespace {

constexpr std::array<const char*, CDlgEditLocalVariableTable::kFieldCount> kLabels{"Start PC:", "Length:", "Index:",
                                                                                   "Name:", "Descriptor:"};

}  // namespace

CDlgEditLocalVariableTable::CDlgEditLocalVariableTable(AppContext& context, CAttrLocalVariableTable& body,
                                                       QWidget* parent)
    : QDialog(parent),
      context_(context),
      body_(body),
      model_(EditorRowsModel(rows_, this)),
      list_(new ListView(this)),
      choose_name_(new QPushButton(QStringLiteral("..."), this)),
      choose_descriptor_(new QPushButton(QStringLiteral("..."), this)),
      edit_entry_(new QPushButton(QStringLiteral("Edit entry"), this)),
      save_entry_(new QPushButton(QStringLiteral("Save entry"), this)),
      add_(new QPushButton(QStringLiteral("+"), this)),
      delete_(new QPushButton(QStringLiteral("-"), this)),
      close_(new QPushButton(QStringLiteral("Close"), this)),
      menu_(CreateContextMenu("localvars_menu", this)) {
    setWindowTitle(QStringLiteral("Edit LocalVariableTable"));
    setMinimumSize(560, 300);
    list_->setModel(model_);

    auto* layout = new QGridLayout(this);
    layout->addWidget(list_, 0, 0, kFieldCount + 3, 1);
    for (int i = 0; i < kFieldCount; ++i) {
        auto* edit = new QLineEdit(this);
        // A name too long to store is refused, never cut without a word.
        edit->setMaxLength(std::numeric_limits<int>::max());
        fields_[static_cast<std::size_t>(i)] = edit;
        layout->addWidget(new QLabel(QString::fromLatin1(kLabels[static_cast<std::size_t>(i)]), this), i, 1);
        if (i == kName || i == kDescriptor) {
            QPushButton* button = i == kName ? choose_name_ : choose_descriptor_;
            button->setFixedWidth(28);
            auto* row = new QHBoxLayout;
            row->addWidget(edit, 1);
            row->addWidget(button);
            layout->addLayout(row, i, 2);
        } else {
            layout->addWidget(edit, i, 2);
        }
    }
    auto* entry_buttons = new QHBoxLayout;
    entry_buttons->addWidget(edit_entry_);
    entry_buttons->addWidget(save_entry_);
    entry_buttons->addStretch();
    layout->addLayout(entry_buttons, kFieldCount, 1, 1, 2);
    for (QPushButton* button : {add_, delete_}) button->setFixedWidth(28);
    for (QPushButton* button : {choose_name_, choose_descriptor_, edit_entry_, save_entry_, add_, delete_}) {
        button->setAutoDefault(false);
    }
    close_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch();
    buttons->addWidget(close_);
    layout->addLayout(buttons, kFieldCount + 2, 1, 1, 2);
    layout->setRowStretch(kFieldCount + 1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(2, 2);

    connect(edit_entry_, &QPushButton::clicked, this, [this] { SetEditMode(true); });
    connect(save_entry_, &QPushButton::clicked, this, &CDlgEditLocalVariableTable::SaveEntry);
    connect(add_, &QPushButton::clicked, this, &CDlgEditLocalVariableTable::Add);
    connect(delete_, &QPushButton::clicked, this, &CDlgEditLocalVariableTable::Delete);
    connect(close_, &QPushButton::clicked, this, &CDlgEditLocalVariableTable::reject);
    connect(choose_name_, &QPushButton::clicked, this, [this] { ChooseName(false); });
    connect(choose_descriptor_, &QPushButton::clicked, this, [this] { ChooseName(true); });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CDlgEditLocalVariableTable::ShowSelected);
    connect(list_, &ListView::rightClicked, this, [this](const QPoint& at) { menu_->popup(at); });
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) { RunCommand(action->data().toInt()); });

    Fill();
    list_->SelectRow(0);
    ShowSelected();
}

void CDlgEditLocalVariableTable::RunCommand(int command) {
    if (command == command::kLocalVarAdd) Add();
    else if (command == command::kLocalVarDelete) Delete();
}

local_vars* CDlgEditLocalVariableTable::Shown() {
    if (shown_row_ < 0 || static_cast<std::size_t>(shown_row_) >= body_.items().size()) return nullptr;
    return body_.items()[static_cast<std::size_t>(shown_row_)].get();
}

void CDlgEditLocalVariableTable::Fill() {
    const int selected = list_->SelectedRow();
    const ConstantPool& pool = context_.classFile->Pool();
    rows_.clear();
    rows_.reserve(body_.items().size());
    for (const auto& entry : body_.items()) rows_.push_back(NameRowText(pool, entry->NameIndex()));
    // Refilling keeps the fields as they are, typed text included.
    QSignalBlocker blocker(list_->selectionModel());
    model_->Reset();
    list_->SelectRow(selected);
}

void CDlgEditLocalVariableTable::ShowSelected() {
    const int row = list_->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= body_.items().size()) {
        shown_row_ = -1;
        for (QLineEdit* edit : fields_) edit->clear();
        return;
    }
    shown_row_ = row;
    shown_ = LocalVariableTextsOf(context_.classFile->Pool(), *body_.items()[static_cast<std::size_t>(row)]);
    const std::array<const std::u16string*, kFieldCount> texts{&shown_.start_pc, &shown_.length, &shown_.index,
                                                               &shown_.name, &shown_.descriptor};
    for (std::size_t i = 0; i < texts.size(); ++i) fields_[i]->setText(ToQString(*texts[i]));
    SetEditMode(false);
}

void CDlgEditLocalVariableTable::SetEditMode(bool editing) {
    for (QLineEdit* edit : fields_) edit->setEnabled(editing);
    for (QPushButton* button : {choose_name_, choose_descriptor_, save_entry_}) button->setEnabled(editing);
    edit_entry_->setEnabled(!editing);
    // Enter saves the entry while it is edited, and closes the editor otherwise.
    (editing ? save_entry_ : close_)->setDefault(true);
    (editing ? close_ : save_entry_)->setDefault(false);
}

bool CDlgEditLocalVariableTable::StoreShown() {
    local_vars* entry = Shown();
    if (!entry) return true;
    LocalVariableTexts edited{ToU16(fields_[kStartPc]->text()), ToU16(fields_[kLength]->text()),
                              ToU16(fields_[kIndex]->text()), ToU16(fields_[kName]->text()),
                              ToU16(fields_[kDescriptor]->text())};
    switch (StoreLocalVariableTexts(context_.classFile->Pool(), context_.logger.get(), *entry, shown_, edited)) {
    case LocalVariableStore::kRefused:
        ShowEditorError(context_, this, kIncorrectValuesMessage);
        return false;
    case LocalVariableStore::kChanged:
        context_.classFile->SetModified();
        break;
    case LocalVariableStore::kUnchanged:
        break;
    }
    shown_ = std::move(edited);
    return true;
}

void CDlgEditLocalVariableTable::SaveEntry() {
    if (!StoreShown()) return;
    SetEditMode(false);
    Fill();
}

void CDlgEditLocalVariableTable::reject() {
    if (StoreShown()) QDialog::reject();
}

void CDlgEditLocalVariableTable::Add() {
    body_.items().push_back(
        std::make_unique<local_vars>(context_.logger.get(), &context_.classFile->Pool(), 0, 0, 0, 0, 0));
    context_.classFile->SetModified();
    Fill();
    list_->SelectRow(static_cast<int>(rows_.size()) - 1);
    ShowSelected();
}

void CDlgEditLocalVariableTable::Delete() {
    const int row = list_->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= body_.items().size()) return;
    body_.items().erase(body_.items().begin() + row);
    context_.classFile->SetModified();
    Fill();
    ShowSelected();
}

void CDlgEditLocalVariableTable::ChooseName(bool descriptor) {
    local_vars* entry = Shown();
    if (!entry) return;
    const std::uint16_t current = descriptor ? entry->DescriptorIndex() : entry->NameIndex();
    std::optional<std::uint16_t> chosen = ChooseIndex(context_, this, UxMode::kUtf8, current);
    if (!chosen || *chosen == current) return;
    std::u16string text = IndexText(context_.classFile->Pool(), *chosen);
    fields_[descriptor ? kDescriptor : kName]->setText(ToQString(text));
    if (descriptor) {
        entry->SetDescriptorIndex(*chosen);
        shown_.descriptor = std::move(text);
    } else {
        entry->SetNameIndex(*chosen);
        shown_.name = std::move(text);
    }
    context_.classFile->SetModified();
    if (!descriptor) Fill();
}

}  // namespace vel
