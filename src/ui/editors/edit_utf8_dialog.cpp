#include "ui/editors/edit_utf8_dialog.h"

#include <algorithm>

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "text/utf8_edit.h"
#include "text/utf8_text.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

CDlgEditUtf8::CDlgEditUtf8(AppContext& context, QWidget* owner, const ConstantPool& pool, std::uint16_t index)
    : QDialog(owner), context_(context), index_(index) {
    original_ = Utf8At(pool, index);
    if (!original_) return;
    setWindowTitle(QStringLiteral("Edit CONSTANT_Utf8"));
    edit_ = new QPlainTextEdit;
    // One long line is laid out once, not wrapped again on every resize.
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves the focus; Enter saves and Shift+Enter starts a new line (the filter below).
    edit_->setTabChangesFocus(true);
    edit_->installEventFilter(this);
    edit_->setPlainText(ToQString(Utf8EditText(*original_)));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    auto* hint = new QLabel(QStringLiteral(
        "Enter saves, Shift+Enter starts a new line. Escapes: \\\\ (a backslash), \\n \\t \\r \\b \\f, "
        "\\uXXXX (a UTF-16 code unit), \\xHH (a byte that is not modified UTF-8, kept as it is)."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    connect(AddConstantEditorButtons(context, *this, *layout, index).save, &QPushButton::clicked, this,
            &CDlgEditUtf8::Save);
    resize(520, 260);
}

bool CDlgEditUtf8::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_ || event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ShiftModifier) {
        // The edit's own Shift+Enter inserts U+2028, which is no line feed.
        edit_->textCursor().insertText(QStringLiteral("\n"));
        return true;
    }
    if (modifiers != Qt::NoModifier) return false;
    Save();
    return true;
}

std::u16string CDlgEditUtf8::Text() const {
    // Not toPlainText(), which turns no-break spaces into spaces and U+2028 into line feeds: the
    // raw text keeps every pasted character, with U+2029 between the lines.
    std::u16string text = ToU16(edit_->document()->toRawText());
    std::ranges::replace(text, u'\u2029', u'\n');
    return text;
}

void CDlgEditUtf8::Save() {
    const std::u16string text = Text();
    if (text.empty() &&
        context_.interaction->ShowMessage(OwnerOf(this), u"Question", u"Do you really want to set empty string ?",
                                          MessageIcon::kQuestion, MessageButtons::kYesNo) != MessageAnswer::kYes) {
        return;
    }
    Utf8Edit edit = MakeEditedUtf8(text, context_.logger.get());
    if (!edit.entry) {
        ShowEditorError(context_, this, edit.refusal);
        return;
    }
    result_ = std::move(edit.entry);
    accept();
}

std::unique_ptr<CONSTANT_Utf8_info> EditUtf8(AppContext& context, QWidget* owner, const ConstantPool& pool,
                                             std::uint16_t index) {
    CDlgEditUtf8 dialog(context, owner, pool, index);
    if (!dialog.CanOpen() || !RunEditorDialog(context, dialog)) return nullptr;
    return dialog.TakeResult();
}

}  // namespace vel
