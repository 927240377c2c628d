/*
 * Edits a MethodHandle entry: its reference kind, from a short list, and the field or method
 * reference it points to, from the pool. The constructor finds the entry and preselects both
 * current values, Save writes the two choices into the entry, and EditHandle skips running the
 * dialog when the index holds no MethodHandle. The kind travels as item data, so the row texts are
 * for display only.
 */
#include "ui/editors/edit_handle_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/reference_text.h"
#include "ui/common/qt_text.h"
#include "ui/editors/chooser_combo.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

namespace {

// The JVMS reference kinds 1 to 9.
constexpr std::uint8_t kFirstReferenceKind = 1;
constexpr std::uint8_t kLastReferenceKind = 9;

}  // namespace

CDlgEditHandle::CDlgEditHandle(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index)
    : QDialog(owner), context_(context) {
    auto* entry = ConstantAs<CONSTANT_U8U16_info>(pool, index, kTagMethodHandle);
    // With entry_ still null, CanOpen returns false and no widget has been made.
    if (!entry) return;
    entry_ = entry;
    setWindowTitle(QStringLiteral("Edit CONSTANT_MethodHandle"));
    kinds_ = new QComboBox;
    // A kind outside 1 to 9 keeps a row of its own, so saving without a change keeps it.
    for (unsigned kind = 0; kind <= 0xFF; ++kind) {
        const bool known = kind >= kFirstReferenceKind && kind <= kLastReferenceKind;
        // A valid kind gives nine rows. An entry of kind 12 gives ten, with 12 last, and one of
        // kind 0 gives ten, with 0 first.
        if (!known && kind != entry->First()) continue;
        std::u16string name;
        AppendReferenceKindName(name, static_cast<std::uint8_t>(kind));
        kinds_->addItem(ToQString(name), kind);
    }
    // Looked up by data because row and kind do not keep a fixed distance: kind 1 is on row 0
    // normally, but on row 1 when the entry's kind is 0. The loop has added the entry's own kind
    // in either case, so there is a row to find.
    kinds_->setCurrentIndex(kinds_->findData(static_cast<unsigned>(entry->First())));
    references_ = new ChooserCombo(
        pool, context.settings.flags.cp_hex_indexes,
        MakeChooserRows(pool, {.tags = {kTagFieldref, kTagMethodref, kTagInterfaceMethodref}, .current = entry->Second()}));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Reference kind:"), kinds_);
    form->addRow(QStringLiteral("Reference:"), references_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    connect(AddConstantEditorButtons(context, *this, *layout, index).save, &QPushButton::clicked, this,
            &CDlgEditHandle::Save);
}

void CDlgEditHandle::Save() {
    std::optional<std::uint16_t> reference = references_->ChosenIndex();
    if (kinds_->currentIndex() < 0 || !reference) {
        ShowEditorError(context_, this, kNoSelectionMessage);
        return;
    }
    // The data came from a loop over 0 to 0xFF, so narrowing it to eight bits keeps its value.
    const auto kind = static_cast<std::uint8_t>(kinds_->currentData().toUInt());
    StorePair(*entry_, kind, *reference);
    accept();
}

bool EditHandle(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index) {
    CDlgEditHandle dialog(context, owner, pool, index);
    return dialog.CanOpen() && RunEditorDialog(context, dialog);
}

}  // namespace vel
