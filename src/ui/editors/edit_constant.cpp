#include "ui/editors/edit_constant.h"

#include "app/constant_editor_kind.h"
#include "ui/editors/edit_dynamic_dialog.h"
#include "ui/editors/edit_handle_dialog.h"
#include "ui/editors/edit_ref_dialog.h"
#include "ui/editors/edit_utf8_dialog.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/edit_value_dialog.h"

namespace vel {

namespace {

EditOutcome Outcome(bool saved) { return saved ? EditOutcome::kSaved : EditOutcome::kNotSaved; }

EditOutcome ReplaceUtf8(AppContext& context, QWidget* owner, std::uint16_t index) {
    std::unique_ptr<CONSTANT_Utf8_info> entry = EditUtf8(context, owner, index);
    if (!entry) return EditOutcome::kNotSaved;
    ConstantPool& pool = context.document.Class()->Pool();
    if (Utf8At(pool, index)->Bytes() != entry->Bytes()) {
        pool[index] = std::move(entry);
        context.document.Class()->SetModified();
    }
    return EditOutcome::kSaved;
}

EditOutcome StoreOperand(AppContext& context, QWidget* owner, std::uint16_t index) {
    std::optional<std::uint16_t> chosen = ChooseIndex(context, owner, UxMode::kEntry, index);
    if (!chosen) return EditOutcome::kNotSaved;
    auto* entry = ExactCast<CONSTANT_U16_info>(context.document.Class()->Pool()[index].get());
    if (entry->Value() != *chosen) {
        entry->SetValue(*chosen);
        context.document.Class()->SetModified();
    }
    return EditOutcome::kSaved;
}

}  // namespace

EditOutcome EditConstant(AppContext& context, QWidget* owner, std::uint16_t index) {
    if (!context.document.Class()) return EditOutcome::kNoEditor;
    const cp_info* entry = ConstantAt(context.document.Class()->Pool(), index);
    if (!entry) return EditOutcome::kNoEditor;
    switch (ConstantEditorOf(entry->tag())) {
    case ConstantEditor::kNone: return EditOutcome::kNoEditor;
    case ConstantEditor::kUtf8: return ReplaceUtf8(context, owner, index);
    case ConstantEditor::kValue: return Outcome(EditValue(context, owner, index));
    case ConstantEditor::kOperand: return StoreOperand(context, owner, index);
    case ConstantEditor::kReference: return Outcome(EditRef(context, owner, RefMode::kEntry, index, nullptr));
    case ConstantEditor::kHandle: return Outcome(EditHandle(context, owner, index));
    case ConstantEditor::kDynamic: return Outcome(EditDynamic(context, owner, index));
    }
    return EditOutcome::kNoEditor;
}

}  // namespace vel
