/*
 * Lets the user retype one instruction's bytes in hex and shows what they decode to as the text
 * changes. HexBytesEdit filters typed and pasted characters before they reach the text;
 * TextChanged turns the text into bytes, decodes them against a copy of the code and refreshes the
 * two labels. Enter travels from the edit as enterReleased to Save, which converts the text once
 * more, keeps the bytes and accepts the dialog. The code attribute is read in the constructor
 * only, and nothing here writes to it.
 */
#include "ui/code/patch_editor.h"

#include <algorithm>

#include <QFontMetrics>
#include <QFormLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "bytecode/instruction_walk.h"
#include "text/code_patch.h"
#include "text/hex_bytes.h"
#include "ui/common/font.h"
#include "ui/common/keys.h"
#include "ui/common/qt_text.h"
#include "ui/common/screen_placement.h"

namespace vel {

namespace {

constexpr std::size_t kBytesPerLine = 16;

// Editing keys that carry no text of their own.
bool IsEditingKey(const QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste) ||
        event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo)) {
        return true;
    }
    switch (event->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End: return true;
        default: return false;
    }
}

// The width of an edit that shows a whole line of kBytesPerLine bytes ("AA BB ...") without a
// horizontal scroll bar.
int WidthForLine(const QPlainTextEdit& edit) {
    // Each byte takes two digits and a blank, except that the last has no blank after it: 16 * 3 -
    // 1 = 47 characters.
    const QString line(static_cast<int>(kBytesPerLine * 3 - 1), QLatin1Char('0'));
    const int margins = 2 * (edit.frameWidth() + static_cast<int>(edit.document()->documentMargin()));
    return QFontMetrics(edit.font()).horizontalAdvance(line) + margins + edit.verticalScrollBar()->sizeHint().width();
}

}  // namespace

HexBytesEdit::HexBytesEdit(QWidget* parent) : QPlainTextEdit(parent) {}

void HexBytesEdit::keyPressEvent(QKeyEvent* event) {
    // The press adds no line break and saves nothing yet; it is only remembered until the matching
    // release.
    if (IsEnterKey(*event)) {
        enter_pressed_here_ = true;
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->ignore();  // the dialog's Escape
        return;
    }
    if (IsEditingKey(event)) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    // Keys without text, and characters that are not accepted, insert nothing. The event is
    // accepted all the same, so they do not go on to the dialog.
    if (text.size() == 1 && IsHexInputCharacter(text[0].unicode())) {
        insertPlainText(QString(QChar(HexInputCharacter(text[0].unicode()))));
    }
    event->accept();
}

void HexBytesEdit::keyReleaseEvent(QKeyEvent* event) {
    // A held key can send repeated releases; only the real one counts. A release whose press went
    // to another widget, such as the Enter that opened this editor, finds the flag unset and does
    // not save.
    if (IsEnterKey(*event) && !event->isAutoRepeat()) {
        const bool ours = enter_pressed_here_;
        enter_pressed_here_ = false;
        if (ours) emit enterReleased();
        event->accept();
        return;
    }
    QPlainTextEdit::keyReleaseEvent(event);
}

void HexBytesEdit::focusOutEvent(QFocusEvent* event) {
    // Once the focus has gone, the release may go to another widget. Without this reset, a later
    // release that does not belong to the press would be reported as ours.
    enter_pressed_here_ = false;
    QPlainTextEdit::focusOutEvent(event);
}

// QPlainTextEdit brings both pasted and dropped content through here, so neither gets past the hex
// filter.
void HexBytesEdit::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) insertPlainText(ToQString(PastedHexText(ToU16(source->text()))));
}

CDlgMiniHexEdit::CDlgMiniHexEdit(AppContext& context, const CAttrCode& code, std::size_t offset, const QPoint& at,
                                 QWidget* parent)
    : QDialog(parent, Qt::Popup), offset_(offset), code_(code.Code()) {
    setWindowModality(Qt::WindowModal);
    edit_ = new HexBytesEdit(this);
    edit_->setFont(FontFromSpec(context.settings.font()));
    edit_->setTabChangesFocus(true);
    // A line holds kBytesPerLine bytes; wrapping one in two would read as two instructions' worth.
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    instruction_ = new QLabel(this);
    length_ = new QLabel(this);
    // A 64 KB switch has a very long text: the label shows its start and never widens the window.
    instruction_->setMinimumWidth(1);
    instruction_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* hint = new QLabel(QStringLiteral("ESC - cancel | ENTER - save"), this);
    hint->setAlignment(Qt::AlignCenter);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Instruction:"), instruction_);
    form->addRow(QStringLiteral("Estimated length:"), length_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_, 1);
    layout->addLayout(form);
    layout->addWidget(hint);
    resize(std::max(360, WidthForLine(*edit_) + layout->contentsMargins().left() + layout->contentsMargins().right()),
           180);

    const std::vector<std::uint8_t>& bytes = code.Code();
    // An offset at or past the end, as in an empty code, leaves the edit blank; there is no
    // instruction to decode and subspan would be out of range.
    if (offset < bytes.size()) {
        const std::size_t length = DecodeStep(bytes, offset).length;
        // Short lines: an edit lays out a whole line again on every keystroke, and a switch can fill
        // 64 KB.
        edit_->setPlainText(ToQString(BytesToHexLines(std::span(bytes).subspan(offset, length), kBytesPerLine)));
    }
    // The first status comes from the code itself. The edit is filled before textChanged is
    // connected, so TextChanged does not run for the starting bytes.
    PatchStatus status = CodeStatusAt(bytes, offset);
    ShowStatus(status.instruction, status.length);
    connect(edit_, &QPlainTextEdit::textChanged, this, &CDlgMiniHexEdit::TextChanged);
    connect(edit_, &HexBytesEdit::enterReleased, this, &CDlgMiniHexEdit::Save);
    // screenAt gives null for a point that lies on no screen; the primary screen then sets the
    // limits.
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) move(KeptOnScreen(at, size(), screen->availableGeometry()));
    edit_->setFocus();
}

void CDlgMiniHexEdit::ShowStatus(const std::u16string& instruction, const std::u16string& length) {
    // A 64 KB switch has a text of hundreds of kilobytes; the label never shows more than its start.
    instruction_text_ = ToQString(instruction).left(1024);
    ShowInstructionElided();
    length_->setText(ToQString(length));
}

void CDlgMiniHexEdit::ShowInstructionElided() {
    // Cut from the kept text, not from what the label shows: a label shortened earlier could not
    // grow back when the window is widened.
    instruction_->setText(
        instruction_->fontMetrics().elidedText(instruction_text_, Qt::ElideRight, instruction_->contentsRect().width()));
}

void CDlgMiniHexEdit::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The place of the ellipsis depends on the label's width, so the text is cut again after each
    // resize.
    ShowInstructionElided();
}

void CDlgMiniHexEdit::TextChanged() {
    std::optional<std::vector<std::uint8_t>> bytes = HexTextToBytes(ToU16(edit_->toPlainText()));
    // Text that gives no bytes, such as an edit without digits, leaves the last status on show.
    if (!bytes) return;
    PatchStatus status = PatchStatusOf(code_, offset_, *bytes);
    ShowStatus(status.instruction, status.length);
}

void CDlgMiniHexEdit::Save() {
    // The dialog is accepted even when the text gives no bytes, so an accepted result does not
    // mean that Bytes() holds a value.
    bytes_ = HexTextToBytes(ToU16(edit_->toPlainText()));
    accept();
}

}  // namespace vel
