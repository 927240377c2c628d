/*
 * Builds a popup menu for a class view or dialog from fixed tables of command numbers and
 * captions, and finds an action in such a menu again by its number. MakeContextMenu takes the
 * table of the wanted menu and turns its entries into actions and separators, in table order. The
 * number stored as the action's data is the one link between building and lookup: nothing is
 * connected to the actions here, so whoever uses the popup has to act on that number.
 */
#include "ui/main/context_menus.h"

#include <span>

namespace vel {

namespace {

struct MenuItem {
    int command;  // 0 for a separator
    // Shown as it stands: & marks the mnemonic letter, and Qt draws what follows a tab as the
    // shortcut column. That part is display only and registers no shortcut.
    const char* text;
};

// Command 0 is what marks a separator in MakeContextMenu, so no real command may have that number;
// the null text is never read.
constexpr MenuItem kSeparator{0, nullptr};

// The span only points at its table, so the tables are static: a plain local array would be gone
// by the time the caller walks it.
std::span<const MenuItem> ItemsOf(ContextMenu menu) {
    using namespace command;
    switch (menu) {
    case ContextMenu::kConstantPool:
        static constexpr MenuItem pool[] = {{kCopyPoolText, "Copy Text"},
                                            kSeparator,
                                            {kEditPoolItem, "Edit Item"},
                                            {kAddPoolItem, "Add Item"},
                                            {kShowReferences, "Show References"},
                                            kSeparator,
                                            {kRunPythonScript, "Run Python Script"},
                                            kSeparator,
                                            {kRunPythonScriptOnAll, "Run Python Script on All Utf8 Objects"}};
        return pool;
    case ContextMenu::kInterfaces:
        static constexpr MenuItem interfaces[] = {{kCopyInterfaceText, "Copy Text"},
                                                  kSeparator,
                                                  {kEditInterface, "Edit Interface"},
                                                  {kAddInterface, "Add Interface"},
                                                  {kDeleteInterface, "Delete Interface"}};
        return interfaces;
    case ContextMenu::kAttributes:
        static constexpr MenuItem attributes[] = {{kEditAttribute, "Edit Attribute"},
                                                  {kViewAttribute, "View Attribute"},
                                                  {kAddAttribute, "Add Attribute"},
                                                  {kDeleteAttribute, "Delete Attribute"}};
        return attributes;
    case ContextMenu::kInnerClasses:
        static constexpr MenuItem inner[] = {{kAddInnerClass, "Add Inner Class"},
                                             {kDeleteInnerClass, "Delete Inner Class"}};
        return inner;
    case ContextMenu::kMethods:
        static constexpr MenuItem methods[] = {{kAddMethod, "Add method"}, {kDeleteMethod, "Delete method"}};
        return methods;
    case ContextMenu::kFields:
        static constexpr MenuItem fields[] = {{kAddField, "Add field"}, {kDeleteField, "Delete field"}};
        return fields;
    case ContextMenu::kCodeExceptions:
        static constexpr MenuItem exceptions[] = {{kEditException, "Edit exception"},
                                                  {kAddException, "Add exception"},
                                                  {kDeleteException, "Delete exception"},
                                                  kSeparator,
                                                  {kMoveExceptionUp, "Move Up"},
                                                  {kMoveExceptionDown, "Move Down"}};
        return exceptions;
    case ContextMenu::kAttributeProperties:
        static constexpr MenuItem properties[] = {{kCopySelection, "&Copy selection"}, {kCopyAll, "Copy &all"}};
        return properties;
    case ContextMenu::kCode:
        static constexpr MenuItem code[] = {{kEditOpcode, "&Edit opcode\tCtrl+E"},
                                            kSeparator,
                                            {kAddExceptionHandler, "Add e&xception handler for selected code"},
                                            kSeparator,
                                            {kCopyCodeSelection, "&Copy selection\tCtrl+C"},
                                            {kCopyCodeAll, "Copy &all"},
                                            kSeparator,
                                            {kFind, "&Find...\tCtrl+F"},
                                            kSeparator,
                                            {kOpcodeDescription, "&Opcode description\tCtrl+H"}};
        return code;
    case ContextMenu::kLocalVariables:
        static constexpr MenuItem locals[] = {{kAddLocalVariable, "Add Local Variable"},
                                              {kDeleteLocalVariable, "Delete Local Variable"}};
        return locals;
    }
    // Reached only by a value that no case names, such as 7, which the enumeration skips; the
    // caller then makes a popup without items.
    return {};
}

}  // namespace

QMenu* MakeContextMenu(ContextMenu menu, QWidget* parent) {
    auto* popup = new QMenu(parent);
    for (const MenuItem& item : ItemsOf(menu)) {
        if (item.command == 0) {
            popup->addSeparator();
            continue;
        }
        QAction* action = popup->addAction(QString::fromLatin1(item.text));
        // FindCommand compares against this number, so an action added without it could not be
        // found by its command.
        action->setData(item.command);
    }
    return popup;
}

QAction* FindCommand(const QMenu& menu, int command) {
    for (QAction* action : menu.actions()) {
        // A separator made here carries no data, which toInt reads as 0; the first test keeps a
        // search for 0 from returning one.
        if (!action->isSeparator() && action->data().toInt() == command) return action;
    }
    return nullptr;
}

}  // namespace vel
