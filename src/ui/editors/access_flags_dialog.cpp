/*
 * Keeps one 16-bit flag word in two editable forms, fifteen check boxes and a hexadecimal text
 * field. The text field holds the working value: a click on a box rebuilds the text, typing in the
 * field sets the boxes again, and Save parses the text alone. The two directions do not trigger
 * each other, because the signals connected here come from the user's actions and not from the
 * setters the handlers call.
 */
#include "ui/editors/access_flags_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include "text/hex_bytes.h"
#include "text/number_format.h"
#include "ui/common/qt_text.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

namespace {

// The boxes fill the grid column by column, so fifteen of them make three columns; box 7 lands in
// row 7 % 5 = 2, column 7 / 5 = 1.
constexpr int kBoxRows = 5;

// The raw field takes what the program's hexadecimal edits take, typed or pasted (a "0x" prefix
// dropped, letters in upper case, other characters left out), and at most four digits.
class RawFlagsValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the input in place and never answers Intermediate. An empty field is acceptable
    // here, so whether the text is a usable number is decided in Save. On Invalid the line edit
    // keeps its previous text.
    State validate(QString& input, int& position) const override {
        std::u16string digits = PastedHexText(ToU16(input));
        std::erase(digits, u' ');
        if (digits.size() > 4) return Invalid;
        input = ToQString(digits);
        // Filtering can shorten the text, and the cursor must not end up beyond it: "0x8001" with
        // the cursor at 6 becomes "8001" with the cursor at 4.
        position = std::min(position, static_cast<int>(input.size()));
        return Acceptable;
    }
};

QString RawText(std::uint16_t flags) {
    std::u16string text;
    AppendHex(text, flags, 4);
    return ToQString(text);
}

}  // namespace

CDlgEditFlags::CDlgEditFlags(AppContext& context, QWidget* owner, FlagsOwner kind, std::uint16_t flags)
    : QDialog(owner), context_(context), raw_(new QLineEdit), flags_(flags) {
    setWindowTitle(QStringLiteral("Edit flags"));
    auto* grid = new QGridLayout;
    const std::array<FlagBox, 15> table = AccessFlagBoxes(kind);
    for (std::size_t i = 0; i < table.size(); ++i) {
        auto* box = new QCheckBox(ToQString(table[i].text));
        box->setEnabled(table[i].enabled);
        // Each box carries its own mask, so ShowBits and BoxClicked need no knowledge of the table
        // or its order.
        box->setProperty("bit", table[i].bit);
        grid->addWidget(box, static_cast<int>(i) % kBoxRows, static_cast<int>(i) / kBoxRows);
        // The signal is clicked and not toggled, since toggled would also fire for each setChecked
        // in ShowBits.
        connect(box, &QCheckBox::clicked, this, &CDlgEditFlags::BoxClicked);
        boxes_[i] = box;
    }
    // The four-digit limit is the validator's: a maximum length would cut pasted text before it is
    // filtered ("0x8001" to "0x80").
    raw_->setValidator(new RawFlagsValidator(raw_));
    raw_->setText(RawText(flags));
    ShowBits(flags);
    auto* raw_row = new QHBoxLayout;
    raw_row->addWidget(new QLabel(QStringLiteral("Raw Flags:")));
    raw_row->addWidget(raw_);
    raw_row->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* cancel = AddDialogButton(*buttons, QStringLiteral("Cancel"), false);
    save_ = AddDialogButton(*buttons, QStringLiteral("Save"), true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(raw_row);
    layout->addLayout(buttons);
    connect(raw_, &QLineEdit::textEdited, this, &CDlgEditFlags::RawEdited);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &CDlgEditFlags::Save);
}

void CDlgEditFlags::ShowBits(std::uint16_t flags) {
    for (QCheckBox* box : boxes_) box->setChecked((flags & box->property("bit").toUInt()) != 0);
}

// Builds the word anew from all the boxes, including disabled ones that are checked. With "8001"
// in the field, checking the box of bit 0x0010 gives 0x8000 | 0x0001 | 0x0010, shown as "8011".
void CDlgEditFlags::BoxClicked() {
    // The bits without a box (0x8000) stay as the raw field has them.
    std::uint16_t flags = ParseRawFlags(ToU16(raw_->text())).value_or(0) & 0x8000;
    for (QCheckBox* box : boxes_) {
        if (box->isChecked()) flags |= static_cast<std::uint16_t>(box->property("bit").toUInt());
    }
    raw_->setText(RawText(flags));
}

// Text that does not parse counts as 0 and clears every box, while the field keeps what was typed.
void CDlgEditFlags::RawEdited() { ShowBits(ParseRawFlags(ToU16(raw_->text())).value_or(0)); }

void CDlgEditFlags::Save() {
    std::optional<std::uint16_t> flags = ParseRawFlags(ToU16(raw_->text()));
    // The dialog stays open for a correction, and flags_ keeps its earlier value.
    if (!flags) {
        ShowEditorError(context_, this, kIncorrectValuesMessage);
        return;
    }
    flags_ = *flags;
    accept();
}

std::optional<std::uint16_t> EditAccessFlags(AppContext& context, QWidget* owner, FlagsOwner kind,
                                             std::uint16_t flags) {
    CDlgEditFlags dialog(context, owner, kind, flags);
    // An empty result keeps a cancelled dialog apart from a saved value of 0.
    if (!RunEditorDialog(context, dialog)) return std::nullopt;
    return dialog.Flags();
}

}  // namespace vel
