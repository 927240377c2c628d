#include "ui/editors/edit_utf8_dialog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/utf8_edit.h"
#include "text/utf8_text.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

CDlgEditUtf8::CDlgEditUtf8(AppContext& context, QWidget* owner, std::uint16_t index)
    : QDialog(owner), context_(context), index_(index) {
    if (!context.classFile) return;
    original_ = Utf8At(context.classFile->Pool(), index);
    if (!original_) return;
    setWindowTitle(QStringLiteral("Edit CONSTANT_Utf8"));
    edit_ = new QPlainTextEdit;
    // One long line is laid out once, not wrapped again on every resize.
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setPlainText(ToQString(Utf8EntryText(original_).value_or(std::u16string())));
    // The edit's own reading of the text, its line ends normalised, is what "not changed" means.
    shown_ = ToU16(edit_->toPlainText());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    connect(AddConstantEditorButtons(context, *this, *layout, index).save, &QPushButton::clicked, this,
            &CDlgEditUtf8::Save);
    resize(520, 260);
}

void CDlgEditUtf8::Save() {
    const std::u16string text = ToU16(edit_->toPlainText());
    if (text.empty() &&
        context_.interaction->ShowMessage(OwnerOf(this), u"Question", u"Do you really want to set empty string ?",
                                          MessageIcon::kQuestion, MessageButtons::kYesNo) != MessageAnswer::kYes) {
        return;
    }
    Utf8Edit edit = MakeEditedUtf8(*original_, shown_, text, context_.logger.get());
    if (!edit.entry) {
        ShowEditorError(context_, this, edit.refusal);
        return;
    }
    result_ = std::move(edit.entry);
    accept();
}

std::unique_ptr<CONSTANT_Utf8_info> EditUtf8(AppContext& context, QWidget* owner, std::uint16_t index) {
    CDlgEditUtf8 dialog(context, owner, index);
    if (!dialog.CanOpen() || !RunEditorDialog(context, dialog)) return nullptr;
    return dialog.TakeResult();
}

}  // namespace vel
