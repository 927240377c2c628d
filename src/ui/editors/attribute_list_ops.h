#pragma once
// The commands of every attribute list (of the class, of a member, of a Code attribute): fill the
// list, delete, add, view and edit the selected attribute. Each works on the owner's attribute
// list and the ListView that shows it, row i being attribute i.

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "model/attribute_info.h"

namespace vel {

class ListView;

// The rows of an attribute list: the text of each attribute's name, "#VEL#: error" when its name
// index does not lead to a Utf8 entry.
std::vector<std::u16string> AttributeListRows(const AttributeList& attributes, const ConstantPool& pool);

// The attribute at the list's selected row; null when no row is selected or the row is beyond the
// list.
attribute_info* SelectedAttribute(const ListView& list, AttributeList& attributes);

// Removes and destroys the attribute at the selected row, asking nothing; false when there is none.
// For a list that is itself a draft; the list of the open class is changed by
// DeleteAttributeCommand.
bool DeleteSelectedAttribute(const ListView& list, AttributeList& attributes);

// Deletes the attribute at the selected row of a list of the open class, asking nothing, as the
// command "Delete attribute X of Y": the "attribute X of Y" deleted, for the status line; none
// when no row is selected or the command failed. The caller fills the list again.
std::optional<std::u16string> DeleteAttributeCommand(AppContext& context, QWidget* owner, const ListView& list,
                                                    AttributeList& attributes);

// Runs "Add Attribute" on a list of the open class: the kind chosen is made and given its first
// editor's values in a draft, then added as the command "Add attribute X to Y" (a Code attribute's
// editor opens on it afterwards). True when an attribute was added. The caller fills the list
// again.
bool AddAttribute(AppContext& context, QWidget* owner, AttributeList& attributes);

// The attribute's lines in the list window, modal; nothing without an attribute.
void ViewAttribute(AppContext& context, QWidget* owner, const attribute_info* attribute);

// Whether the selected attribute has an editor: a Utf8 name of an editable kind.
bool HasEditor(const ListView& list, AttributeList& attributes);

// Opens the editor of the attribute's kind, modal. Nothing without an attribute, for a name that is
// no Utf8 entry or a kind without editor; "#ERROR# Attribute name or type mismatch" when the body
// is not of the class the kind needs. What the editor saves is applied as the command "Edit
// attribute X of Y" (the Code editor makes commands of its own); the caller fills its lists again.
void EditAttribute(AppContext& context, QWidget* owner, attribute_info* attribute);

}  // namespace vel
