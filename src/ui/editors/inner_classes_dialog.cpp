/*
 * Edits the entries of an InnerClasses attribute, each made of three pool indexes and a set of
 * flags. The base dialog handles the list and calls back here to append, erase and show entries.
 * The text fields are read-only, so a value changes only through Choose(), which writes straight
 * into the draft entry and then refreshes what is shown. Two tables indexed by Field supply the
 * label and the accessors of each field.
 */
#include "ui/editors/inner_classes_dialog.h"

#include <QLineEdit>
#include <QPushButton>

#include "text/attribute_editor_text.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/editors/access_flags_dialog.h"
#include "ui/editors/edit_ux_dialog.h"

namespace vel {

namespace {

// The order must match Field, whose values index this table.
constexpr std::array<const char*, CDlgEditInnerClasses::kFieldCount> kLabels{
    "Inner class info index:", "Outer class info index:", "Inner name index:", "Inner class access flags:"};

// The field of an entry that each "..." button changes.
struct FieldAccess {
    // Pointers to member functions let Choose() treat the four fields alike, as each is a 16-bit
    // value.
    std::uint16_t (inner_class::*get)() const;
    void (inner_class::*set)(std::uint16_t);
};
// This follows the order of Field too: a swapped row would make a button read and write another
// field than the one beside it.
constexpr std::array<FieldAccess, CDlgEditInnerClasses::kFieldCount> kAccess{{
    {&inner_class::InnerClassInfoIndex, &inner_class::SetInnerClassInfoIndex},
    {&inner_class::OuterClassInfoIndex, &inner_class::SetOuterClassInfoIndex},
    {&inner_class::InnerNameIndex, &inner_class::SetInnerNameIndex},
    {&inner_class::InnerClassAccessFlags, &inner_class::SetInnerClassAccessFlags},
}};

}  // namespace

CDlgEditInnerClasses::CDlgEditInnerClasses(AppContext& context, ConstantPool& pool, CAttrInnerClasses& body,
                                           QWidget* parent)
    : CDlgTableAttribute(context, pool, QStringLiteral("Edit InnerClasses"),
                         {"innerclasses_menu", command::kInnerClassAdd, command::kInnerClassDelete}, parent),
      body_(body) {
    for (int i = 0; i < kFieldCount; ++i) {
        const auto [edit, choose] = AddField(kLabels[static_cast<std::size_t>(i)], true);
        edit->setReadOnly(true);
        fields_[static_cast<std::size_t>(i)] = edit;
        choose_[static_cast<std::size_t>(i)] = choose;
        // The loop counter is captured by value, so each button keeps its own field number.
        connect(choose, &QPushButton::clicked, this, [this, i] { Choose(static_cast<Field>(i)); });
    }
    connect(saveButton(), &QPushButton::clicked, this, &QDialog::accept);
    // This stays last: ShowSelected() uses fields_ without null checks, and this class's overrides
    // cannot be reached from the base constructor.
    Finish();
}

// Null when no entry is selected. The body owns the entry, so the pointer is good only until that
// entry is erased.
inner_class* CDlgEditInnerClasses::Selected() {
    const int row = SelectedEntry();
    return row < 0 ? nullptr : body_.items()[static_cast<std::size_t>(row)].get();
}

void CDlgEditInnerClasses::AppendEmptyEntry() {
    // A new entry starts with all indexes and flags at 0, and its values are then chosen one at a
    // time.
    body_.items().push_back(
        std::make_unique<inner_class>(context_.logger.get(), &pool_, 0, 0, 0, 0));
}

void CDlgEditInnerClasses::EraseEntry(std::size_t row) {
    body_.items().erase(body_.items().begin() + static_cast<std::ptrdiff_t>(row));
}

void CDlgEditInnerClasses::ShowSelected() {
    const inner_class* entry = Selected();
    if (!entry) {
        for (QLineEdit* edit : fields_) edit->clear();
        return;
    }
    const ConstantPool& pool = pool_;
    fields_[kInnerClassInfo]->setText(ToQString(IndexText(pool, entry->InnerClassInfoIndex())));
    fields_[kOuterClassInfo]->setText(ToQString(IndexText(pool, entry->OuterClassInfoIndex())));
    fields_[kInnerName]->setText(ToQString(IndexText(pool, entry->InnerNameIndex())));
    fields_[kAccessFlags]->setText(ToQString(InnerClassFlagsText(entry->InnerClassAccessFlags())));
}

void CDlgEditInnerClasses::Choose(Field which) {
    inner_class* entry = Selected();
    if (!entry) return;
    const FieldAccess& access = kAccess[which];
    const std::uint16_t current = (entry->*access.get)();
    // Flags have their own editor; of the three indexes, the inner name must be a Utf8 entry and
    // the other two Class entries. All choices arrive as an optional 16-bit value.
    std::optional<std::uint16_t> chosen =
        which == kAccessFlags ? EditAccessFlags(context_, this, FlagsOwner::kInnerClass, current)
                              : ChooseIndex(context_, this, pool_, which == kInnerName ? UxMode::kUtf8 : UxMode::kClass, current);
    if (!chosen || *chosen == current) return;
    (entry->*access.set)(*chosen);
    // The list shows inner names, so a changed name alone needs it rebuilt. If the name goes from
    // 9 to 12, the entry takes 12, the list is refilled and the fields are shown again.
    if (which == kInnerName) Fill();
    ShowSelected();
}

}  // namespace vel
