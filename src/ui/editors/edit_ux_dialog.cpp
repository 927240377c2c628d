/*
 * Lets the user pick one constant pool index from a list of entries of a single kind. OpeningOf()
 * turns mode and index into a caption, a kind and a preselected value, and the constructor builds
 * widgets only if that succeeds. Save() keeps the picked index in the dialog, and ChooseIndex()
 * constructs, checks, runs and reads it.
 */
#include "ui/editors/edit_ux_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "ui/editors/chooser_combo.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

namespace {

struct UxOpening {
    QString caption;
    std::uint8_t tag;
    std::uint16_t current;
};

// The caption, the kind offered and the value preselected; none for an entry whose one operand is
// no Utf8 index.
std::optional<UxOpening> OpeningOf(const ConstantPool& pool, UxMode mode, std::uint16_t index) {
    switch (mode) {
    // In this mode and the next the index is itself the value to preselect, so it is not looked up
    // here and may be 0.
    case UxMode::kClass: return UxOpening{QStringLiteral("Edit"), kTagClass, index};
    case UxMode::kUtf8: return UxOpening{QStringLiteral("Edit"), kTagUtf8, index};
    case UxMode::kEntry: break;
    }
    const cp_info* entry = ConstantAt(pool, index);
    const auto* operand = entry ? ExactCast<const CONSTANT_U16_info>(entry) : nullptr;
    if (!operand) return std::nullopt;
    // The entries whose one operand names a Utf8 entry.
    QString caption;
    switch (entry->tag()) {
    case kTagString: caption = QStringLiteral("Edit CONSTANT_String"); break;
    case kTagClass: caption = QStringLiteral("Edit CONSTANT_Class"); break;
    case kTagMethodType: caption = QStringLiteral("Edit CONSTANT_MethodType"); break;
    case kTagModule: caption = QStringLiteral("Edit CONSTANT_Module"); break;
    case kTagPackage: caption = QStringLiteral("Edit CONSTANT_Package"); break;
    default: return std::nullopt;
    }
    // The operand is preselected, not the entry: for a Class entry 7 that holds 12, the list
    // offers Utf8 entries and starts at 12.
    return UxOpening{caption, kTagUtf8, operand->Value()};
}

}  // namespace

CDlgEditUx::CDlgEditUx(AppContext& context, QWidget* owner, const ConstantPool& pool, UxMode mode, std::uint16_t index)
    : QDialog(owner), context_(context), index_(index) {
    std::optional<UxOpening> opening = OpeningOf(pool, mode, index);
    // list_ stays null, which is what CanOpen() tests; no layout or button exists after this
    // return.
    if (!opening) return;
    setWindowTitle(opening->caption);
    list_ = new ChooserCombo(pool, context.settings.flags.cp_hex_indexes,
                             MakeChooserRows(pool, {.tags = {opening->tag}, .null_row = true, .current = opening->current}));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    const ConstantEditorButtons buttons = AddConstantEditorButtons(context, *this, *layout, index);
    references_ = buttons.references;
    // In the other modes the index is a current value, not an entry under edit, so the button is
    // hidden.
    references_->setVisible(mode == UxMode::kEntry);
    save_ = buttons.save;
    connect(save_, &QPushButton::clicked, this, &CDlgEditUx::Save);
}

void CDlgEditUx::Save() {
    std::optional<std::uint16_t> chosen = list_->ChosenIndex();
    // None means that no row is picked, and the dialog stays open; the NULL row gives 0 and
    // passes.
    if (!chosen) {
        ShowEditorError(context_, this, kNoSelectionMessage);
        return;
    }
    chosen_ = *chosen;
    accept();
}

std::optional<std::uint16_t> ChooseIndex(AppContext& context, QWidget* owner, UxMode mode, std::uint16_t current) {
    if (!context.document.Class()) return std::nullopt;
    return ChooseIndex(context, owner, context.document.Class()->Pool(), mode, current);
}

std::optional<std::uint16_t> ChooseIndex(AppContext& context, QWidget* owner, const ConstantPool& pool, UxMode mode,
                                         std::uint16_t current) {
    CDlgEditUx dialog(context, owner, pool, mode, current);
    if (!dialog.CanOpen() || !RunEditorDialog(context, dialog)) return std::nullopt;
    return dialog.ChosenIndex();
}

}  // namespace vel
