#include "ui/editors/inner_classes_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "text/attribute_editor_text.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/editors/access_flags_dialog.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

namespace {

constexpr std::array<const char*, CDlgEditInnerClasses::kFieldCount> kLabels{
    "Inner class info index:", "Outer class info index:", "Inner name index:", "Inner class access flags:"};

// The field of an entry that each "..." button changes.
struct FieldAccess {
    std::uint16_t (inner_class::*get)() const;
    void (inner_class::*set)(std::uint16_t);
};
constexpr std::array<FieldAccess, CDlgEditInnerClasses::kFieldCount> kAccess{{
    {&inner_class::InnerClassInfoIndex, &inner_class::SetInnerClassInfoIndex},
    {&inner_class::OuterClassInfoIndex, &inner_class::SetOuterClassInfoIndex},
    {&inner_class::InnerNameIndex, &inner_class::SetInnerNameIndex},
    {&inner_class::InnerClassAccessFlags, &inner_class::SetInnerClassAccessFlags},
}};

}  // namespace

CDlgEditInnerClasses::CDlgEditInnerClasses(AppContext& context, CAttrInnerClasses& body, QWidget* parent)
    : QDialog(parent),
      context_(context),
      body_(body),
      model_(EditorRowsModel(rows_, this)),
      list_(new ListView(this)),
      add_(new QPushButton(QStringLiteral("+"), this)),
      delete_(new QPushButton(QStringLiteral("-"), this)),
      close_(new QPushButton(QStringLiteral("Close"), this)),
      menu_(CreateContextMenu("innerclasses_menu", this)) {
    setWindowTitle(QStringLiteral("Edit InnerClasses"));
    setMinimumSize(560, 300);
    list_->setModel(model_);

    auto* layout = new QGridLayout(this);
    layout->addWidget(list_, 0, 0, kFieldCount + 2, 1);
    for (int i = 0; i < kFieldCount; ++i) {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        auto* button = new QPushButton(QStringLiteral("..."), this);
        button->setAutoDefault(false);
        button->setFixedWidth(28);
        fields_[static_cast<std::size_t>(i)] = edit;
        choose_[static_cast<std::size_t>(i)] = button;
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(button);
        layout->addWidget(new QLabel(QString::fromLatin1(kLabels[static_cast<std::size_t>(i)]), this), i, 1);
        layout->addLayout(row, i, 2);
        connect(button, &QPushButton::clicked, this, [this, i] { Choose(static_cast<Field>(i)); });
    }
    for (QPushButton* button : {add_, delete_}) {
        button->setAutoDefault(false);
        button->setFixedWidth(28);
    }
    close_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch();
    buttons->addWidget(close_);
    layout->addLayout(buttons, kFieldCount + 1, 1, 1, 2);
    layout->setRowStretch(kFieldCount, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(2, 2);

    connect(add_, &QPushButton::clicked, this, &CDlgEditInnerClasses::Add);
    connect(delete_, &QPushButton::clicked, this, &CDlgEditInnerClasses::Delete);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CDlgEditInnerClasses::ShowSelected);
    connect(list_, &ListView::rightClicked, this, [this](const QPoint& at) { menu_->popup(at); });
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) { RunCommand(action->data().toInt()); });

    Fill();
    list_->SelectRow(0);
    ShowSelected();
}

void CDlgEditInnerClasses::RunCommand(int command) {
    if (command == command::kInnerClassAdd) Add();
    else if (command == command::kInnerClassDelete) Delete();
}

inner_class* CDlgEditInnerClasses::Selected() {
    const int row = list_->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= body_.items().size()) return nullptr;
    return body_.items()[static_cast<std::size_t>(row)].get();
}

void CDlgEditInnerClasses::Fill() {
    const int selected = list_->SelectedRow();
    const ConstantPool& pool = context_.classFile->Pool();
    rows_.clear();
    rows_.reserve(body_.items().size());
    for (const auto& entry : body_.items()) rows_.push_back(NameRowText(pool, entry->InnerNameIndex()));
    QSignalBlocker blocker(list_->selectionModel());
    model_->Reset();
    list_->SelectRow(selected);
}

void CDlgEditInnerClasses::ShowSelected() {
    const inner_class* entry = Selected();
    if (!entry) {
        for (QLineEdit* edit : fields_) edit->clear();
        return;
    }
    const ConstantPool& pool = context_.classFile->Pool();
    fields_[kInnerClassInfo]->setText(ToQString(IndexText(pool, entry->InnerClassInfoIndex())));
    fields_[kOuterClassInfo]->setText(ToQString(IndexText(pool, entry->OuterClassInfoIndex())));
    fields_[kInnerName]->setText(ToQString(IndexText(pool, entry->InnerNameIndex())));
    fields_[kAccessFlags]->setText(ToQString(InnerClassFlagsText(entry->InnerClassAccessFlags())));
}

void CDlgEditInnerClasses::Add() {
    body_.items().push_back(
        std::make_unique<inner_class>(context_.logger.get(), &context_.classFile->Pool(), 0, 0, 0, 0));
    context_.classFile->SetModified();
    Fill();
    list_->SelectRow(static_cast<int>(rows_.size()) - 1);
    ShowSelected();
}

void CDlgEditInnerClasses::Delete() {
    const int row = list_->SelectedRow();
    if (!Selected()) return;
    body_.items().erase(body_.items().begin() + row);
    context_.classFile->SetModified();
    Fill();
    ShowSelected();
}

void CDlgEditInnerClasses::Choose(Field which) {
    inner_class* entry = Selected();
    if (!entry) return;
    const FieldAccess& access = kAccess[which];
    const std::uint16_t current = (entry->*access.get)();
    std::optional<std::uint16_t> chosen =
        which == kAccessFlags ? EditAccessFlags(context_, this, FlagsOwner::kInnerClass, current)
                              : ChooseIndex(context_, this, which == kInnerName ? UxMode::kUtf8 : UxMode::kClass, current);
    // Saving the value it had changes nothing, not even the modified flag.
    if (!chosen || *chosen == current) return;
    (entry->*access.set)(*chosen);
    context_.classFile->SetModified();
    if (which == kInnerName) Fill();
    ShowSelected();
}

}  // namespace vel
