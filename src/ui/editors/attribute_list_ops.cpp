/*
 * Carries out the add, delete, view and edit commands on an attribute list. Editors work on values
 * or drafts of their own, and what they save reaches the open class through ApplyCommand, except
 * in the Code editor, which is handed the live body. Table editors may add pool entries, so they
 * get a draft of the pool together with a copy of the table, and both are put in place together.
 * Adding follows the same path one level deeper: the new attribute lives in a draft pool, its
 * table editor drafts that pool again, and one command finally moves everything into the class.
 */
#include "ui/editors/attribute_list_ops.h"

#include <QPointer>

#include "app/apply_command.h"
#include "app/command_names.h"
#include "app/edit_draft.h"
#include "model/attribute_types.h"
#include "text/attribute_editors.h"
#include "text/class_overview.h"
#include "ui/code/code_dialog.h"
#include "ui/common/list_view.h"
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

// A new value for a one-index body from its chooser over `pool`; none when not saved.
std::optional<std::uint16_t> ChooseValue(AppContext& context, QWidget* owner, const ConstantPool& pool,
                                         AttributeEditor editor, std::uint16_t current) {
    // Callers come here with one of the two one-index editors only, so whatever is not
    // kConstantValue is the Utf8 chooser.
    if (editor == AttributeEditor::kConstantValue) return ChooseConstantValue(context, owner, current);
    return ChooseIndex(context, owner, pool, UxMode::kUtf8, current);
}

// Runs `Dialog` on a draft of `body` and of `pool` (which the editor may add names to), so that
// Cancel leaves both as they were; when it is saved, `put` gets the two drafts and tells whether it
// put them in place. An error names the command `name` when no draft can be made.
template <typename Dialog, typename Entry, typename Put>
bool EditTableDraft(AppContext& context, QWidget* owner, const std::u16string& name, const ConstantPool& pool,
                    const CAttrTable<Entry>& body, const Put& put) {
    CLogger* logger = context.logger.get();
    // The draft is declared before the copy, which is made against the draft's pool; the copy is
    // therefore destroyed first and never outlives that pool.
    std::optional<PoolDraft> draft = PoolDraft::Of(pool, logger);
    std::unique_ptr<CAttrTable<Entry>> copy = draft ? CopyTable(body, draft->Pool(), logger) : nullptr;
    // This one test covers both failures, since without a draft no copy is attempted.
    if (!copy) {
        ShowEditorError(context, owner, CommandFailedText(name));
        return false;
    }
    Dialog dialog(context, draft->Pool(), *copy, owner);
    // Returning here drops both drafts, which is all that Cancel has to do.
    if (!RunEditorDialog(context, dialog)) return false;
    return put(*draft, *copy);
}

// Edits a table body of the class; a save applies the drafts as the command `name`.
template <typename Dialog, typename Entry>
void EditTable(AppContext& context, QWidget* owner, const std::u16string& name, CAttrTable<Entry>& body) {
    // The edited rows may refer to entries that exist only in the draft pool, so the command moves
    // those into the class's pool before it replaces the table. If the move fails, the table is
    // not touched, and a false from either step makes the whole change fail.
    CLogger* logger = context.logger.get();
    EditTableDraft<Dialog>(context, owner, name, context.document.Class()->Pool(), body,
                           [&](PoolDraft& pool, const CAttrTable<Entry>& edited) {
                               ApplyCommand(context, OwnerOf(owner), name, [&](CClassFile& file) {
                                   return pool.MoveAddedTo(file.Pool()) && ReplaceTable(body, edited, file.Pool(), logger);
                               });
                               // The result of the command is not passed on: ApplyCommand reports
                               // a failure itself, and this function returns nothing.
                               return true;
                           });
}

// Edits a table body of an attribute being added, which points at `pool`, itself a draft.
template <typename Dialog, typename Entry>
void EditNewTable(AppContext& context, QWidget* owner, const std::u16string& name, ConstantPool& pool,
                  CAttrTable<Entry>& body) {
    // Works like EditTable but without a command, because the target is still a draft and there is
    // nothing to undo yet. Entries added by the editor go from the inner draft to the outer one
    // here, and on to the class when AddAttribute applies its command.
    CLogger* logger = context.logger.get();
    EditTableDraft<Dialog>(context, owner, name, pool, body, [&](PoolDraft& added, const CAttrTable<Entry>& edited) {
        return added.MoveAddedTo(pool) && ReplaceTable(body, edited, pool, logger);
    });
}

// Opens the editor of an attribute of the class whose body fits it; what is saved is applied as
// one command.
void OpenEditor(AppContext& context, QWidget* owner, attribute_info& attribute, AttributeEditor editor) {
    // The bodies are dereferenced below without a test. EditAttribute must have checked with
    // BodyFitsEditor that the body fits the editor; the enclosing method case is the exception and
    // relies on EditRef.
    CClassFile& klass = *context.document.Class();
    // One name serves the command and any error about it, and it is taken while the attribute is
    // still unedited.
    const std::u16string name = EditName(AttributeWhat(klass, attribute));
    switch (editor) {
    case AttributeEditor::kConstantValue:
    case AttributeEditor::kUtf8Chooser: {
        auto& body = *attribute.BodyAs<CAttrU16>();
        std::optional<std::uint16_t> chosen = ChooseValue(context, owner, klass.Pool(), editor, body.Value());
        // Without a choice no command is run, so a cancelled chooser adds nothing to the undo
        // steps.
        if (!chosen) return;
        ApplyCommand(context, OwnerOf(owner), name, [&body, &chosen](CClassFile&) {
            body.SetValue(*chosen);
            return true;
        });
        return;
    }
    case AttributeEditor::kExceptions:
        EditTable<CDlgEditAttrExceptions>(context, owner, name, *attribute.BodyAs<CAttrExceptions>());
        return;
    case AttributeEditor::kInnerClasses:
        EditTable<CDlgEditInnerClasses>(context, owner, name, *attribute.BodyAs<CAttrInnerClasses>());
        return;
    case AttributeEditor::kLocalVariableTable:
        EditTable<CDlgEditLocalVariableTable>(context, owner, name, *attribute.BodyAs<CAttrLocalVariableTable>());
        return;
    case AttributeEditor::kEnclosingMethod: {
        // The attribute itself is passed along so that the editor can examine its body; the two
        // indexes chosen are stored together in one command.
        std::optional<RefChoice> chosen = EditRef(context, owner, klass.Pool(), RefMode::kEnclosingMethod, 0, &attribute);
        if (!chosen) return;
        ApplyCommand(context, OwnerOf(owner), name, [&attribute, &chosen](CClassFile&) {
            StorePair(*attribute.BodyAs<CAttrU16U16>(), chosen->first, chosen->second);
            return true;
        });
        return;
    }
    case AttributeEditor::kCode:
        EditCode(context, owner, *attribute.BodyAs<CAttrCode>());
        return;
    case AttributeEditor::kNone:
        return;
    }
}

// A list reports -1 for no selection, so the sign is tested before the cast to an unsigned size.
// With three attributes, rows 0 to 2 pass and -1 and 3 do not.
bool IsRowOf(int row, std::size_t size) { return row >= 0 && static_cast<std::size_t>(row) < size; }

// Gives an attribute just made (in `pool`, a draft) the values of its first editor; false when that
// editor was not saved. A table stays however its editor is closed, with the rows saved in it.
bool FillMade(AppContext& context, QWidget* owner, const std::u16string& name, ConstantPool& pool,
              attribute_info& attribute, AttributeEditor editor) {
    // Kinds without an editor and Code open nothing in this function, and the enclosing method
    // editor checks its own body, so these three skip the test.
    if (editor != AttributeEditor::kNone && editor != AttributeEditor::kCode && editor != AttributeEditor::kEnclosingMethod &&
        !BodyFitsEditor(attribute, editor)) {
        ShowEditorError(context, owner, kMismatch);
        // A mismatch is reported but does not stop the addition: true lets AddAttribute go on with
        // the attribute as it was made.
        return true;
    }
    switch (editor) {
    case AttributeEditor::kConstantValue:
    case AttributeEditor::kUtf8Chooser: {
        // A new attribute has no earlier value to show, so the chooser starts from index 0.
        std::optional<std::uint16_t> chosen = ChooseValue(context, owner, pool, editor, 0);
        // A one-index or two-index attribute without a choice would have no meaningful value;
        // false makes AddAttribute give up before any command runs.
        if (!chosen) return false;
        attribute.BodyAs<CAttrU16>()->SetValue(*chosen);
        return true;
    }
    case AttributeEditor::kEnclosingMethod: {
        std::optional<RefChoice> chosen = EditRef(context, owner, pool, RefMode::kEnclosingMethod, 0, &attribute);
        if (!chosen) return false;
        StorePair(*attribute.BodyAs<CAttrU16U16>(), chosen->first, chosen->second);
        return true;
    }
    // The table cases ignore how their editor ended, so after a cancel the attribute is added with
    // the table it was made with.
    case AttributeEditor::kExceptions:
        EditNewTable<CDlgEditAttrExceptions>(context, owner, name, pool, *attribute.BodyAs<CAttrExceptions>());
        return true;
    case AttributeEditor::kInnerClasses:
        EditNewTable<CDlgEditInnerClasses>(context, owner, name, pool, *attribute.BodyAs<CAttrInnerClasses>());
        return true;
    case AttributeEditor::kLocalVariableTable:
        EditNewTable<CDlgEditLocalVariableTable>(context, owner, name, pool, *attribute.BodyAs<CAttrLocalVariableTable>());
        return true;
    // The Code editor applies commands to the open class, which does not hold this attribute yet;
    // AddAttribute opens it after the attribute has been added.
    case AttributeEditor::kCode:
    case AttributeEditor::kNone:
        return true;
    }
    return true;
}

}  // namespace

// Row i must stay attribute i, since the other functions use the selected row directly as an index
// into the list. An attribute whose name cannot be read therefore still gets a row.
std::vector<std::u16string> AttributeListRows(const AttributeList& attributes, const ConstantPool& pool) {
    std::vector<std::u16string> rows;
    rows.reserve(attributes.size());
    for (const auto& attribute : attributes) rows.push_back(AttributeNameText(pool, *attribute));
    return rows;
}

// The pointer belongs to the list and dangles once that attribute is erased.
attribute_info* SelectedAttribute(const ListView& list, AttributeList& attributes) {
    const int row = list.SelectedRow();
    return IsRowOf(row, attributes.size()) ? attributes[static_cast<std::size_t>(row)].get() : nullptr;
}

bool DeleteSelectedAttribute(const ListView& list, AttributeList& attributes) {
    const int row = list.SelectedRow();
    if (!IsRowOf(row, attributes.size())) return false;
    // The list owns its attributes, so erasing the element destroys the attribute, and those after
    // it move up by one row.
    attributes.erase(attributes.begin() + row);
    return true;
}

std::optional<std::u16string> DeleteAttributeCommand(AppContext& context, QWidget* owner, const ListView& list,
                                                    AttributeList& attributes) {
    attribute_info* attribute = SelectedAttribute(list, attributes);
    if (!attribute) return std::nullopt;
    // The description has to be made before the command, which destroys the attribute it is read
    // from.
    std::u16string what = AttributeWhat(*context.document.Class(), *attribute);
    // The change reads the selected row again when it runs, so the selection must not move between
    // the description above and this call.
    const EditResult result = ApplyCommand(context, OwnerOf(owner), DeleteName(what), [&list, &attributes](CClassFile&) {
        return DeleteSelectedAttribute(list, attributes);
    });
    if (result != EditResult::kApplied) return std::nullopt;
    return what;
}

// Runs in two stages: everything the user can cancel happens on drafts, then a single command
// brings pool entries and attribute into the class. A failure or cancel in the first stage leaves
// the class unchanged and no command behind.
bool AddAttribute(AppContext& context, QWidget* owner, AttributeList& attributes) {
    CDlgAddAttribute dialog(owner);
    if (!RunEditorDialog(context, dialog) || !dialog.chosen()) return false;
    CClassFile& klass = *context.document.Class();
    CLogger* logger = context.logger.get();
    // The attribute is made in a draft of the pool, to which it may add its name.
    std::optional<PoolDraft> draft = PoolDraft::Of(klass.Pool(), logger);
    if (!draft) {
        ShowEditorError(context, owner, CommandFailedText(u"Add attribute"));
        return false;
    }
    std::unique_ptr<attribute_info> made = AttributeFromKind(*dialog.chosen(), draft->Pool(), logger);
    if (!made) return false;
    // Taken from the attribute as made, and kept for both the first editor and the later test for
    // Code.
    const AttributeEditor editor = EditorOf(*made);
    // The attribute's name is read from the draft pool, because its entry may exist only there;
    // the owner is looked up in the class by the list itself.
    const std::u16string name =
        AddAttributeName(AttributeNameText(draft->Pool(), *made), AttributeListOwnerWhat(klass, attributes));
    // Only an unsaved one-index or two-index editor ends the addition here; tables and Code
    // continue.
    if (!FillMade(context, owner, name, draft->Pool(), *made, editor)) return false;
    // The order matters: the pool entries must be in the class before the attribute is copied
    // against that pool. The draft's own attribute is not moved in, as it was made for the draft
    // pool, which goes away with this function. The list grows last, so a failed copy adds no
    // attribute.
    const EditResult result = ApplyCommand(context, OwnerOf(owner), name, [&](CClassFile& file) {
        if (!draft->MoveAddedTo(file.Pool())) return false;
        std::unique_ptr<attribute_info> added = CopyAttribute(*made, file.Pool(), logger);
        if (!added) return false;
        attributes.push_back(std::move(added));
        return true;
    });
    if (result != EditResult::kApplied) return false;
    // The Code editor makes its changes as commands of their own, on the attribute added.
    if (editor == AttributeEditor::kCode) EditAttribute(context, owner, attributes.back().get());
    // The attribute counts as added even if the Code editor that follows is closed without a
    // change.
    return true;
}

void ViewAttribute(AppContext& context, QWidget* owner, const attribute_info* attribute) {
    if (!attribute) return;
    // The window may be destroyed while the dialog runs, for example together with its owner.
    // QPointer then turns null, and the deletion below is skipped instead of touching a dead
    // object.
    QPointer<ListWindow> window = ListWindow::ForAttribute(context, *attribute, owner);
    context.interaction->RunDialog(ModalOf(*window));
    if (window) window->deleteLater();
}

// This does not test the body, so a true here can still end in the mismatch error of
// EditAttribute.
bool HasEditor(const ListView& list, AttributeList& attributes) {
    const attribute_info* attribute = SelectedAttribute(list, attributes);
    return attribute && EditorOf(*attribute) != AttributeEditor::kNone;
}

// Serves both the selected attribute and one just added by AddAttribute. The checks run before any
// editor opens, because OpenEditor takes the body's type for granted.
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
