/*
 * Picks the editor that suits an entry's tag, runs it on a draft of the constant pool and moves
 * the saved entry into the class as one command. EditConstant makes the draft and applies the
 * result; EditConstantIn does the dispatch and can also be called on a draft the caller already
 * has. Some editors write the draft entry themselves, while others return a value that the helpers
 * here store, so after kSaved the entry is up to date in the draft either way.
 */
#include "ui/editors/edit_constant.h"

#include "app/apply_command.h"
#include "app/command_names.h"
#include "app/constant_editor_kind.h"
#include "app/edit_draft.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/editors/edit_dynamic_dialog.h"
#include "ui/editors/edit_handle_dialog.h"
#include "ui/editors/edit_ref_dialog.h"
#include "ui/editors/edit_utf8_dialog.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/edit_value_dialog.h"
#include "ui/editors/editor_dialog.h"

namespace vel {

namespace {

EditOutcome Outcome(bool saved) { return saved ? EditOutcome::kSaved : EditOutcome::kNotSaved; }

// The Utf8 editor builds a whole new entry instead of changing the old one. The assignment
// destroys the old entry, so a pointer to it taken earlier, such as `entry` in EditConstantIn,
// must not be used afterwards.
EditOutcome ReplaceUtf8(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index) {
    std::unique_ptr<CONSTANT_Utf8_info> entry = EditUtf8(context, owner, pool, index);
    if (!entry) return EditOutcome::kNotSaved;
    pool[index] = std::move(entry);
    return EditOutcome::kSaved;
}

EditOutcome StoreOperand(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index) {
    std::optional<std::uint16_t> chosen = ChooseIndex(context, owner, pool, UxMode::kEntry, index);
    if (!chosen) return EditOutcome::kNotSaved;
    // The cast result is used without a test: each tag that ConstantEditorOf maps to kOperand has
    // to be stored as a CONSTANT_U16_info.
    ExactCast<CONSTANT_U16_info>(pool[index].get())->SetValue(*chosen);
    return EditOutcome::kSaved;
}

EditOutcome StoreReference(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index) {
    // The attribute is null because only RefMode::kEnclosingMethod reads it.
    std::optional<RefChoice> chosen = EditRef(context, owner, pool, RefMode::kEntry, index, nullptr);
    if (!chosen) return EditOutcome::kNotSaved;
    StorePair(*ExactCast<CONSTANT_U16U16_info>(pool[index].get()), chosen->first, chosen->second);
    return EditOutcome::kSaved;
}

}  // namespace

EditOutcome EditConstantIn(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index) {
    const cp_info* entry = ConstantAt(pool, index);
    if (!entry) return EditOutcome::kNoEditor;
    switch (ConstantEditorOf(entry->tag())) {
    case ConstantEditor::kNone: return EditOutcome::kNoEditor;
    case ConstantEditor::kUtf8: return ReplaceUtf8(context, owner, pool, index);
    // The value, handle and dynamic editors report only whether they saved.
    case ConstantEditor::kValue: return Outcome(EditValue(context, owner, pool, index));
    case ConstantEditor::kOperand: return StoreOperand(context, owner, pool, index);
    case ConstantEditor::kReference: return StoreReference(context, owner, pool, index);
    case ConstantEditor::kHandle: return Outcome(EditHandle(context, owner, pool, index));
    case ConstantEditor::kDynamic: return Outcome(EditDynamic(context, owner, pool, index));
    }
    return EditOutcome::kNoEditor;
}

EditOutcome EditConstant(AppContext& context, QWidget* owner, std::uint16_t index) {
    CClassFile* klass = context.document.Class();
    if (!klass) return EditOutcome::kNoEditor;
    const cp_info* entry = ConstantAt(klass->Pool(), index);
    // Tested before the draft is made, so an entry without an editor costs no draft and shows no
    // message.
    if (!entry || ConstantEditorOf(entry->tag()) == ConstantEditor::kNone) return EditOutcome::kNoEditor;
    const std::u16string name = EditName(ConstantWhat(index));
    std::optional<PoolDraft> draft = PoolDraft::Of(klass->Pool(), context.logger.get());
    if (!draft) {
        ShowEditorError(context, owner, CommandFailedText(name));
        return EditOutcome::kNotSaved;
    }
    const EditOutcome outcome = EditConstantIn(context, owner, draft->Pool(), index);
    // Leaving here drops the draft, and the class has not been touched.
    if (outcome != EditOutcome::kSaved) return outcome;
    // The edited entry takes the place of the old one; an entry that was saved as it was leaves
    // the class unchanged and no command behind.
    ApplyCommand(context, OwnerOf(owner), name, [&](CClassFile& file) {
        // Only this slot is moved back. A change that an editor made to another slot of the draft
        // would be lost.
        file.Pool()[index] = std::move(draft->Pool()[index]);
        return true;
    });
    return EditOutcome::kSaved;
}

}  // namespace vel
