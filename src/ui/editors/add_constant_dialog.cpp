/*
 * Takes a new constant from the choice of its kind to an applied command, all within one click on
 * Add. The pool is copied into a draft, a placeholder is appended there and edited, and only a
 * saved edit leads to the command that moves the added entries into the class. The draft is local
 * to that click, so each early return discards it and leaves the class alone.
 */
#include "ui/editors/add_constant_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/add_constant.h"
#include "app/apply_command.h"
#include "app/command_names.h"
#include "app/edit_draft.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/editors/edit_constant.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

CDlgAddCPItem::CDlgAddCPItem(AppContext& context, QWidget* owner)
    : QDialog(owner), context_(context), kinds_(new QComboBox) {
    setWindowTitle(QStringLiteral("Add Constant Pool Item"));
    // The tag travels as the item's data, so Add reads it from the current item and does not
    // depend on the row order.
    for (const ConstantTagName* kind : AddableKinds()) kinds_->addItem(ToQString(kind->display_name), kind->tag);
    kinds_->setCurrentIndex(0);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Type:")));
    row->addWidget(kinds_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* cancel = AddDialogButton(*buttons, QStringLiteral("Cancel"), false);
    QPushButton* add = AddDialogButton(*buttons, QStringLiteral("Add"), true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(add, &QPushButton::clicked, this, &CDlgAddCPItem::Add);
}

void CDlgAddCPItem::Add() {
    if (kinds_->currentIndex() < 0 || !context_.document.Class()) return;
    std::optional<PoolDraft> draft = PoolDraft::Of(context_.document.Class()->Pool(), context_.logger.get());
    if (!draft) {
        ShowEditorError(context_, this, CommandFailedText(u"Add constant"));
        reject();
        return;
    }
    const auto tag = static_cast<std::uint8_t>(kinds_->currentData().toUInt());
    PlaceholderResult placeholder = AppendPlaceholder(draft->Pool(), tag, context_.logger.get());
    // Messages are shown before the result is tested, so the user sees them whether or not a
    // placeholder was appended.
    for (std::u16string_view message : placeholder.messages) {
        context_.interaction->ShowMessage(OwnerOf(this), u"Info", message, MessageIcon::kInformation,
                                          MessageButtons::kOk);
    }
    // With nothing appended the dialog stays open, and another kind can be chosen; the next click
    // starts from a fresh draft.
    if (!placeholder.appended) return;
    const std::uint16_t index = placeholder.appended->index;
    // The editor works on the draft's pool, where the placeholder is; the class does not have this
    // entry yet. Leaving the editor without saving also closes this dialog.
    if (EditConstantIn(context_, this, draft->Pool(), index) != EditOutcome::kSaved) {
        reject();
        return;
    }
    const EditResult result = ApplyCommand(context_, OwnerOf(this), AddName(ConstantWhat(index)),
                                           [&](CClassFile& file) { return draft->MoveAddedTo(file.Pool()); });
    // No message is needed for a failure here, because ApplyCommand has already shown it.
    // Accepting only on kApplied is what lets AddConstant return true just for an entry really
    // added.
    if (result == EditResult::kApplied) accept();
    else reject();
}

bool AddConstant(AppContext& context, QWidget* owner) {
    CDlgAddCPItem dialog(context, owner);
    return RunEditorDialog(context, dialog);
}

}  // namespace vel
