/*
 * Edits a number constant through two text fields that show the same bits, one in decimal and one
 * in hexadecimal. The constructor fills both from the entry, Follow() rewrites one field whenever
 * the user types in the other, and Save() turns the texts back into bits and stores them. The pool
 * entry is written at that last step alone, so a cancelled dialog leaves it unchanged.
 */
#include "ui/editors/edit_value_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

namespace {

QString CaptionOf(ValueKind kind) {
    switch (kind) {
    case ValueKind::kInteger: return QStringLiteral("Edit CONSTANT_Integer");
    case ValueKind::kFloat: return QStringLiteral("Edit CONSTANT_Float");
    case ValueKind::kLong: return QStringLiteral("Edit CONSTANT_Long");
    case ValueKind::kDouble: return QStringLiteral("Edit CONSTANT_Double");
    }
    return {};
}

}  // namespace

CDlgEditVal::CDlgEditVal(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index)
    : QDialog(owner), context_(context), index_(index) {
    cp_info* entry = ConstantAt(pool, index);
    std::optional<ValueKind> kind = ValueKindOf(entry);
    // entry_ is still null here, so CanOpen() is false and EditValue() never runs the half-built
    // dialog.
    if (!kind) return;
    // This points into the caller's pool, so the entry must stay in place while the dialog lives.
    entry_ = entry;
    kind_ = *kind;
    setWindowTitle(CaptionOf(kind_));
    decimal_ = new QLineEdit;
    hex_ = new QLineEdit;
    decimal_mark_ = new QCheckBox;
    hex_mark_ = new QCheckBox;
    // Both forms come from the stored bits, so a NaN shows its payload in the hexadecimal form.
    const std::uint64_t bits = ValueBits(*entry_);
    decimal_->setText(ToQString(DecimalForm(kind_, bits)));
    hex_->setText(ToQString(HexForm(kind_, bits)));
    for (QCheckBox* mark : {decimal_mark_, hex_mark_}) {
        // The marks are indicators, not inputs: they start checked because the stored value is
        // readable in both forms, and Follow() updates them.
        mark->setEnabled(false);
        mark->setChecked(true);
    }
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Dec:")), 0, 0);
    grid->addWidget(decimal_, 0, 1);
    grid->addWidget(decimal_mark_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Hex:")), 1, 0);
    grid->addWidget(hex_, 1, 1);
    grid->addWidget(hex_mark_, 1, 2);
    grid->setColumnMinimumWidth(1, 260);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    QPushButton* save = AddConstantEditorButtons(context, *this, *layout, index).save;
    // Only the user's typing makes the other edit follow; the dialog's own changes do not echo.
    connect(decimal_, &QLineEdit::textEdited, this, [this] { Follow(decimal_, hex_, false); });
    connect(hex_, &QLineEdit::textEdited, this, [this] { Follow(hex_, decimal_, true); });
    connect(save, &QPushButton::clicked, this, &CDlgEditVal::Save);
}

void CDlgEditVal::Follow(QLineEdit* changed, QLineEdit* other, bool from_hex) {
    const std::u16string text = ToU16(changed->text());
    // Text over the limit is not parsed: after the message the other field and both marks keep
    // their last state.
    if (text.size() > kValueFormLimit) {
        context_.interaction->ShowMessage(OwnerOf(this), u"Info", kTooManyCharactersMessage,
                                          MessageIcon::kInformation, MessageButtons::kOk);
        return;
    }
    std::optional<std::uint64_t> bits = from_hex ? ParseHexForm(kind_, text) : ParseDecimalForm(kind_, text);
    if (bits) {
        other->setText(ToQString(from_hex ? DecimalForm(kind_, *bits) : HexForm(kind_, *bits)));
    } else {
        other->setText(QStringLiteral("error"));
    }
    // Both marks change together, since a text that cannot be parsed leaves neither field with a
    // usable pair.
    decimal_mark_->setChecked(bits.has_value());
    hex_mark_->setChecked(bits.has_value());
}

void CDlgEditVal::Save() {
    // Both texts go in, and a result of none keeps the dialog open with the entry untouched.
    std::optional<std::uint64_t> bits = SavedValueBits(kind_, ToU16(decimal_->text()), ToU16(hex_->text()));
    if (!bits) {
        ShowEditorError(context_, this, kIncorrectValuesMessage);
        return;
    }
    StoreValueBits(*entry_, *bits);
    accept();
}

bool EditValue(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index) {
    CDlgEditVal dialog(context, owner, pool, index);
    // The check comes first and short-circuits, so a dialog without fields is not run.
    return dialog.CanOpen() && RunEditorDialog(context, dialog);
}

}  // namespace vel
