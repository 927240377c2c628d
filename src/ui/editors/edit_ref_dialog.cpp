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

struct RefOpening {
    QString caption;
    QString first_label;
    QString second_label;
    ChooserQuery first;
    ChooserQuery second;
    CDlgEditRef::Store store;
};

namespace {

using Opening = RefOpening;

// Stores `value` through `set` when it differs from `now`; tells whether it did.
template <typename Set>
bool StoreChanged(std::uint16_t now, std::uint16_t value, Set set) {
    if (now == value) return false;
    set(value);
    return true;
}

const QString kClassLabel = QStringLiteral("Class:");
const QString kNameAndTypeLabel = QStringLiteral("Name and Type:");
const QString kNameLabel = QStringLiteral("Name:");
const QString kDescriptorLabel = QStringLiteral("Descriptor:");

std::optional<Opening> EntryOpening(ConstantPool& pool, std::uint16_t index) {
    cp_info* slot = ConstantAt(pool, index);
    auto* entry = slot ? ExactCast<CONSTANT_U16U16_info>(slot) : nullptr;
    if (!entry) return std::nullopt;
    Opening opening;
    switch (entry->tag()) {
    case kTagFieldref: opening.caption = QStringLiteral("Edit CONSTANT_Fieldref"); break;
    case kTagMethodref: opening.caption = QStringLiteral("Edit CONSTANT_Methodref"); break;
    case kTagInterfaceMethodref: opening.caption = QStringLiteral("Edit CONSTANT_InterfaceMethodref"); break;
    case kTagNameAndType: opening.caption = QStringLiteral("Edit CONSTANT_NameAndType"); break;
    default: return std::nullopt;
    }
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
    opening.store = [entry](std::uint16_t first, std::uint16_t second) { return StorePair(*entry, first, second); };
    return opening;
}

std::optional<Opening> EnclosingMethodOpening(CAttrU16U16* body) {
    if (!body) return std::nullopt;
    // A class that is not enclosed by a method has method index 0: the method list offers "NULL".
    return Opening{QStringLiteral("Edit EnclosingMethods attribute"),
                   kClassLabel,
                   kNameAndTypeLabel,
                   {.tags = {kTagClass}, .current = body->First()},
                   {.tags = {kTagNameAndType}, .null_row = true, .current = body->Second()},
                   [body](std::uint16_t first, std::uint16_t second) { return StorePair(*body, first, second); }};
}

std::optional<Opening> MemberOpening(MemberList& members, std::uint16_t position, bool method) {
    if (position >= members.size() || !members[position]) return std::nullopt;
    field_info* member = members[position].get();
    // A member just added has name and descriptor 0: its lists start on their first rows.
    return Opening{method ? QStringLiteral("Add method") : QStringLiteral("Add field"),
                   kNameLabel,
                   kDescriptorLabel,
                   {.tags = {kTagUtf8}, .current = member->NameIndex(), .keep_current = member->NameIndex() != 0},
                   {.tags = {kTagUtf8},
                    .current = member->DescriptorIndex(),
                    .keep_current = member->DescriptorIndex() != 0},
                   [member](std::uint16_t first, std::uint16_t second) {
                       const bool a = StoreChanged(member->NameIndex(), first,
                                                   [member](std::uint16_t v) { member->SetNameIndex(v); });
                       const bool b = StoreChanged(member->DescriptorIndex(), second,
                                                   [member](std::uint16_t v) { member->SetDescriptorIndex(v); });
                       return a || b;
                   }};
}

}  // namespace

CDlgEditRef::CDlgEditRef(AppContext& context, QWidget* owner, RefMode mode, std::uint16_t index,
                         attribute_info* attribute)
    : QDialog(owner), context_(context), index_(index) {
    if (!context.document.Class()) return;
    CClassFile& klass = *context.document.Class();
    std::optional<Opening> opening;
    switch (mode) {
    case RefMode::kEntry: opening = EntryOpening(klass.Pool(), index); break;
    case RefMode::kEnclosingMethod:
        if (!attribute) return;
        opening = EnclosingMethodOpening(attribute->BodyAs<CAttrU16U16>());
        if (!opening) ShowEditorError(context, owner, u"#ERROR# Attribute name or type mismatch");
        break;
    case RefMode::kField: opening = MemberOpening(klass.Fields(), index, false); break;
    case RefMode::kMethod: opening = MemberOpening(klass.Methods(), index, true); break;
    }
    if (opening) Build(*opening, mode);
}

void CDlgEditRef::Build(const RefOpening& opening, RefMode mode) {
    const ConstantPool& pool = context_.document.Class()->Pool();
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
    references_->setVisible(mode == RefMode::kEntry);
    save_ = buttons.save;
    connect(save_, &QPushButton::clicked, this, &CDlgEditRef::Save);
    store_ = opening.store;
}

void CDlgEditRef::Save() {
    std::optional<std::uint16_t> first = first_->ChosenIndex();
    std::optional<std::uint16_t> second = second_->ChosenIndex();
    if (!first || !second) {
        ShowEditorError(context_, this, kNoSelectionMessage);
        return;
    }
    if (store_(*first, *second)) context_.document.Class()->SetModified();
    accept();
}

bool EditRef(AppContext& context, QWidget* owner, RefMode mode, std::uint16_t index, attribute_info* attribute) {
    CDlgEditRef dialog(context, owner, mode, index, attribute);
    return dialog.CanOpen() && RunEditorDialog(context, dialog);
}

}  // namespace vel
