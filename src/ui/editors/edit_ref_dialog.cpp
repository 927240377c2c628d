/*
 * Lets the user choose two constant pool indexes side by side, for four purposes that differ only
 * in title, labels and list contents. The constructor turns the mode into a RefOpening, and Build
 * makes the widgets from it; if there is no opening, nothing is built and CanOpen stays false.
 * Save keeps the pair in chosen_, and EditRef returns it only after an accepted run. The pool is
 * only read, so storing the pair is left to the caller.
 */
#include "ui/editors/edit_ref_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/attribute_bodies.h"
#include "model/attribute_info.h"
#include "ui/editors/chooser_combo.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

// Everything that varies between the modes, so that Build needs hardly any case of its own.
// EnclosingMethodOpening and MemberOpening fill it by position: reordering the fields could swap
// the labels or the lists without a compile error. The class declaration names this type, so it
// cannot move into the unnamed namespace below.
struct RefOpening {
    QString caption;
    QString first_label;
    QString second_label;
    ChooserQuery first;
    ChooserQuery second;
};

namespace {

using Opening = RefOpening;

const QString kClassLabel = QStringLiteral("Class:");
const QString kNameAndTypeLabel = QStringLiteral("Name and Type:");
const QString kNameLabel = QStringLiteral("Name:");
const QString kDescriptorLabel = QStringLiteral("Descriptor:");

// Two tests guard the entry. The cast turns away entries of another class, and the switch turns
// away tags that share CONSTANT_U16U16_info but have an editor of their own, such as Dynamic and
// InvokeDynamic.
std::optional<Opening> EntryOpening(const ConstantPool& pool, std::uint16_t index) {
    const cp_info* slot = ConstantAt(pool, index);
    const auto* entry = slot ? ExactCast<const CONSTANT_U16U16_info>(slot) : nullptr;
    if (!entry) return std::nullopt;
    Opening opening;
    switch (entry->tag()) {
    case kTagFieldref: opening.caption = QStringLiteral("Edit CONSTANT_Fieldref"); break;
    case kTagMethodref: opening.caption = QStringLiteral("Edit CONSTANT_Methodref"); break;
    case kTagInterfaceMethodref: opening.caption = QStringLiteral("Edit CONSTANT_InterfaceMethodref"); break;
    case kTagNameAndType: opening.caption = QStringLiteral("Edit CONSTANT_NameAndType"); break;
    default: return std::nullopt;
    }
    // The same two fields mean different things by tag: name and descriptor, both Utf8, for a
    // NameAndType; class and NameAndType for the three member references.
    if (entry->tag() == kTagNameAndType) {
        opening.first_label = kNameLabel;
        opening.second_label = kDescriptorLabel;
        opening.first = {.tags = {kTagUtf8}, .current = entry->First()};
        opening.second = {.tags = {kTagUtf8}, .current = entry->Second()};
    } else {
        opening.first_label = kClassLabel;
        opening.second_label = kNameAndTypeLabel;
        opening.first = {.tags = {kTagClass}, .current = entry->First()};
        opening.second = {.tags = {kTagNameAndType}, .current = entry->Second()};
    }
    return opening;
}

std::optional<Opening> EnclosingMethodOpening(const CAttrU16U16* body) {
    if (!body) return std::nullopt;
    // A class that is not enclosed by a method has method index 0: the method list offers "NULL".
    return Opening{QStringLiteral("Edit EnclosingMethods attribute"),
                   kClassLabel,
                   kNameAndTypeLabel,
                   {.tags = {kTagClass}, .current = body->First()},
                   {.tags = {kTagNameAndType}, .null_row = true, .current = body->Second()}};
}

Opening MemberOpening(bool method) {
    // A new member has no name or descriptor yet: its lists start on their first rows.
    return Opening{method ? QStringLiteral("Add method") : QStringLiteral("Add field"),
                   kNameLabel,
                   kDescriptorLabel,
                   {.tags = {kTagUtf8}, .current = 0, .keep_current = false},
                   {.tags = {kTagUtf8}, .current = 0, .keep_current = false}};
}

}  // namespace

CDlgEditRef::CDlgEditRef(AppContext& context, QWidget* owner, const ConstantPool& pool, RefMode mode,
                         std::uint16_t index, const attribute_info* attribute)
    : QDialog(owner), context_(context), index_(index) {
    std::optional<Opening> opening;
    switch (mode) {
    case RefMode::kEntry: opening = EntryOpening(pool, index); break;
    case RefMode::kEnclosingMethod:
        // Without an attribute the dialog stays unbuilt and no message appears, unlike the
        // mismatch below.
        if (!attribute) return;
        opening = EnclosingMethodOpening(attribute->BodyAs<CAttrU16U16>());
        // Shown over the owner, not over this dialog, which will never be opened.
        if (!opening) ShowEditorError(context, owner, u"#ERROR# Attribute name or type mismatch");
        break;
    case RefMode::kField: opening = MemberOpening(false); break;
    case RefMode::kMethod: opening = MemberOpening(true); break;
    }
    // Build is the one place that sets save_, and CanOpen tests save_, so skipping it marks the
    // dialog as not runnable.
    if (opening) Build(pool, *opening, mode);
}

void CDlgEditRef::Build(const ConstantPool& pool, const RefOpening& opening, RefMode mode) {
    const bool hex = context_.settings.flags.cp_hex_indexes;
    setWindowTitle(opening.caption);
    first_ = new ChooserCombo(pool, hex, MakeChooserRows(pool, opening.first));
    second_ = new ChooserCombo(pool, hex, MakeChooserRows(pool, opening.second));
    first_label_ = new QLabel(opening.first_label);
    second_label_ = new QLabel(opening.second_label);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(first_label_);
    layout->addWidget(first_);
    layout->addWidget(second_label_);
    layout->addWidget(second_);
    const ConstantEditorButtons buttons = AddConstantEditorButtons(context_, *this, *layout, index_);
    references_ = buttons.references;
    // The button is made in each mode but shown only for kEntry, the one mode where index_ names
    // an entry being edited.
    references_->setVisible(mode == RefMode::kEntry);
    save_ = buttons.save;
    connect(save_, &QPushButton::clicked, this, &CDlgEditRef::Save);
}

void CDlgEditRef::Save() {
    std::optional<std::uint16_t> first = first_->ChosenIndex();
    std::optional<std::uint16_t> second = second_->ChosenIndex();
    // Only a missing selection is refused. The "NULL" row counts as a choice, so class 7 with no
    // enclosing method is saved as the pair 7 and 0.
    if (!first || !second) {
        ShowEditorError(context_, this, kNoSelectionMessage);
        return;
    }
    // Kept in the dialog instead of written to an entry, since two of the modes name a member that
    // does not exist yet.
    chosen_ = RefChoice{*first, *second};
    accept();
}

std::optional<RefChoice> EditRef(AppContext& context, QWidget* owner, const ConstantPool& pool, RefMode mode,
                                 std::uint16_t index, const attribute_info* attribute) {
    CDlgEditRef dialog(context, owner, pool, mode, index, attribute);
    // CanOpen has to come first, because an unbuilt dialog has no lists or buttons. Until a save,
    // chosen_ is the pair 0 and 0, so it is not returned for a cancelled run.
    if (!dialog.CanOpen() || !RunEditorDialog(context, dialog)) return std::nullopt;
    return dialog.Chosen();
}

}  // namespace vel
