#include "ui/editors/attribute_list_ops.h"

#include <QPointer>

#include "model/attribute_types.h"
#include "text/attribute_editors.h"
#include "text/class_overview.h"
#include "ui/common/list_view.h"
#include "ui/code/code_dialog.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/editors/add_attribute_dialog.h"
#include "ui/editors/constant_value_dialog.h"
#include "ui/editors/edit_ref_dialog.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/editor_dialog.h"
#include "ui/editors/editor_support.h"
#include "ui/editors/exceptions_dialog.h"
#include "ui/editors/inner_classes_dialog.h"
#include "ui/editors/local_variable_table_dialog.h"
#include "ui/main/list_window.h"

namespace vel {

namespace {

constexpr char16_t kMismatch[] = u"#ERROR# Attribute name or type mismatch";

// A new value for a one-index body from its chooser; none when not saved.
std::optional<std::uint16_t> ChooseValue(AppContext& context, QWidget* owner, AttributeEditor editor,
                                         std::uint16_t current) {
    if (editor == AttributeEditor::kConstantValue) return ChooseConstantValue(context, owner, current);
    return ChooseIndex(context, owner, UxMode::kUtf8, current);
}

template <typename Dialog, typename Body>
void RunTableEditor(AppContext& context, QWidget* owner, Body& body) {
    Dialog dialog(context, body, owner);
    RunEditorDialog(context, dialog);
}

// Opens the editor of a body that fits it; the editors of tables change the body themselves.
void OpenEditor(AppContext& context, QWidget* owner, attribute_info& attribute, AttributeEditor editor) {
    switch (editor) {
    case AttributeEditor::kConstantValue:
    case AttributeEditor::kUtf8Chooser: {
        auto& body = *attribute.BodyAs<CAttrU16>();
        std::optional<std::uint16_t> chosen = ChooseValue(context, owner, editor, body.Value());
        // Saving the value it had changes nothing, not even the modified flag.
        if (!chosen || *chosen == body.Value()) return;
        body.SetValue(*chosen);
        context.document.Class()->SetModified();
        return;
    }
    case AttributeEditor::kExceptions:
        RunTableEditor<CDlgEditAttrExceptions>(context, owner, *attribute.BodyAs<CAttrExceptions>());
        return;
    case AttributeEditor::kInnerClasses:
        RunTableEditor<CDlgEditInnerClasses>(context, owner, *attribute.BodyAs<CAttrInnerClasses>());
        return;
    case AttributeEditor::kLocalVariableTable:
        RunTableEditor<CDlgEditLocalVariableTable>(context, owner, *attribute.BodyAs<CAttrLocalVariableTable>());
        return;
    case AttributeEditor::kEnclosingMethod:
        EditRef(context, owner, RefMode::kEnclosingMethod, 0, &attribute);
        return;
    case AttributeEditor::kCode:
        EditCode(context, owner, *attribute.BodyAs<CAttrCode>());
        return;
    case AttributeEditor::kNone:
        return;
    }
}

bool IsRowOf(int row, std::size_t size) { return row >= 0 && static_cast<std::size_t>(row) < size; }

// Adds an attribute of `kind` that was just made: appended, or discarded when its first editor
// was not saved. True when it was added.
bool AddMade(AppContext& context, QWidget* owner, AttributeList& attributes, std::unique_ptr<attribute_info> made) {
    attribute_info& attribute = *made;
    const AttributeEditor editor = EditorOf(attribute);
    switch (editor) {
    case AttributeEditor::kConstantValue:
    case AttributeEditor::kUtf8Chooser: {
        std::optional<std::uint16_t> chosen = ChooseValue(context, owner, editor, 0);
        if (!chosen) return false;
        attribute.BodyAs<CAttrU16>()->SetValue(*chosen);
        break;
    }
    case AttributeEditor::kEnclosingMethod:
        if (!EditRef(context, owner, RefMode::kEnclosingMethod, 0, &attribute)) return false;
        break;
    case AttributeEditor::kCode:
    case AttributeEditor::kExceptions:
    case AttributeEditor::kInnerClasses:
    case AttributeEditor::kLocalVariableTable:
        // A table stays however its editor is closed.
        attributes.push_back(std::move(made));
        context.document.Class()->SetModified();
        if (!BodyFitsEditor(attribute, editor)) ShowEditorError(context, owner, kMismatch);
        else OpenEditor(context, owner, attribute, editor);
        return true;
    case AttributeEditor::kNone:
        break;
    }
    attributes.push_back(std::move(made));
    context.document.Class()->SetModified();
    return true;
}

}  // namespace

std::vector<std::u16string> AttributeListRows(const AttributeList& attributes, const ConstantPool& pool) {
    std::vector<std::u16string> rows;
    rows.reserve(attributes.size());
    for (const auto& attribute : attributes) rows.push_back(AttributeNameText(pool, *attribute));
    return rows;
}

attribute_info* SelectedAttribute(const ListView& list, AttributeList& attributes) {
    const int row = list.SelectedRow();
    return IsRowOf(row, attributes.size()) ? attributes[static_cast<std::size_t>(row)].get() : nullptr;
}

bool DeleteSelectedAttribute(const ListView& list, AttributeList& attributes) {
    const int row = list.SelectedRow();
    if (!IsRowOf(row, attributes.size())) return false;
    attributes.erase(attributes.begin() + row);
    return true;
}

bool AddAttribute(AppContext& context, QWidget* owner, AttributeList& attributes) {
    CDlgAddAttribute dialog(owner);
    if (!RunEditorDialog(context, dialog) || !dialog.chosen()) return false;
    ConstantPool& pool = context.document.Class()->Pool();
    const std::size_t pool_size = pool.size();
    std::unique_ptr<attribute_info> made = AttributeFromKind(*dialog.chosen(), pool, context.logger.get());
    if (made && AddMade(context, owner, attributes, std::move(made))) return true;
    // Nothing added: the name entry made for it goes again, so the class is as it was.
    pool.resize(pool_size);
    return false;
}

void ViewAttribute(AppContext& context, QWidget* owner, const attribute_info* attribute) {
    if (!attribute) return;
    QPointer<ListWindow> window = ListWindow::ForAttribute(context, *attribute, owner);
    context.interaction->RunDialog(ModalOf(*window));
    if (window) window->deleteLater();
}

bool HasEditor(const ListView& list, AttributeList& attributes) {
    const attribute_info* attribute = SelectedAttribute(list, attributes);
    return attribute && EditorOf(*attribute) != AttributeEditor::kNone;
}

void EditAttribute(AppContext& context, QWidget* owner, attribute_info* attribute) {
    if (!attribute) return;
    const AttributeEditor editor = EditorOf(*attribute);
    if (editor == AttributeEditor::kNone) return;
    // The two-index editor checks its body itself.
    if (editor != AttributeEditor::kEnclosingMethod && !BodyFitsEditor(*attribute, editor)) {
        ShowEditorError(context, owner, kMismatch);
        return;
    }
    OpenEditor(context, owner, *attribute, editor);
}

}  // namespace vel
