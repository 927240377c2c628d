/*
 * Keeps the main menu and the context popups as constant tables and builds Qt menus from them.
 * AddEntries walks a table recursively and stores the command number of an item in its QAction;
 * FindIn walks the built menus the same way to get an action back by its number. The tables refer
 * to one another by span, so a submenu's array has to stand before the table that names it. The
 * same kind of text gives a working shortcut in the menu bar but only a displayed one in a context
 * menu.
 */
#include "ui/common/menu_resources.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include "ui/common/qt_text.h"

namespace vel {
namespace {

using namespace command;

// The empty text is what makes this a separator. Its command is 0, as a submenu's is, so code that
// reads a table must test IsSeparator first.
constexpr MenuEntry kSeparator{};

// No item with a command comes from this table, so FindCommand finds a recent-file number only
// after an action carrying it has been added to the built submenu.
constexpr MenuEntry kRecentFiles[] = {kSeparator};

constexpr MenuEntry kFileMenu[] = {
    {u"&Open\tCtrl+O", kOpen},
    {u"Open &Folder...\tCtrl+Shift+O", kOpenFolder},
    {u"&Save\tCtrl+S", kSave},
    {u"Save &As...\tCtrl+Shift+S", kSaveAs},
    kSeparator,
    {u"&Recent files", 0, kRecentFiles},
    kSeparator,
    {u"&Exit\tCtrl+Q", kExit},
};
constexpr MenuEntry kEditMenu[] = {
    {u"&Undo\tCtrl+Z", kUndo},
    {u"&Redo\tCtrl+Shift+Z", kRedo},
    kSeparator,
    {u"Undo &History", kUndoHistory},
};
constexpr MenuEntry kToolsMenu[] = {
    {u"&Restore Debug Info", kRestoreDebugInfo},
    kSeparator,
    {u"&Search Workspace...\tCtrl+Shift+F", kSearchWorkspace},
};
constexpr MenuEntry kOptionsMenu[] = {
    {u"&Register shell extension", kRegisterShellVerb},
    {u"&Unregister shell extension", kUnregisterShellVerb},
    kSeparator,
    {u"&Settings", kSettings},
};
constexpr MenuEntry kHelpMenu[] = {
    {u"&Help Topics\tF1", kHelpTopics}, {u"&Opcodes Help", kOpcodesHelp}, kSeparator,
    {u"&Check for Updates", kCheckForUpdates}, kSeparator,        {u"&Donate", kDonate},
    kSeparator,                     {u"&About", kAbout},
};
constexpr MenuEntry kMainMenu[] = {
    {u"&File", 0, kFileMenu},
    {u"&Edit", 0, kEditMenu},
    {u"&Tools", 0, kToolsMenu},
    {u"&Options", 0, kOptionsMenu},
    {u"&Help", 0, kHelpMenu},
};

constexpr MenuEntry kCpMenu[] = {
    {u"Copy Text", kCpCopyText},
    kSeparator,
    {u"Edit Item", kCpEditItem},
    {u"Add Item", kCpAddItem},
    {u"Show References", kCpShowReferences},
    kSeparator,
    {u"Run Python Script", kCpRunPythonScript},
    kSeparator,
    {u"Run Python Script on All Utf8 Objects", kCpRunPythonScriptOnAll},
};
constexpr MenuEntry kInterfacesMenu[] = {
    {u"Copy Text", kInterfaceCopyText}, kSeparator,
    {u"Edit Interface", kInterfaceEdit}, {u"Add Interface", kInterfaceAdd},
    {u"Delete Interface", kInterfaceDelete},
};
constexpr MenuEntry kAttributesMenu[] = {
    {u"Edit Attribute", kAttributeEdit}, {u"View Attribute", kAttributeView},
    {u"Add Attribute", kAttributeAdd},   {u"Delete Attribute", kAttributeDelete},
};
constexpr MenuEntry kInnerClassesMenu[] = {
    {u"Add Inner Class", kInnerClassAdd}, {u"Delete Inner Class", kInnerClassDelete}};
constexpr MenuEntry kMethodsMenu[] = {{u"Add method", kMethodAdd}, {u"Delete method", kMethodDelete}};
constexpr MenuEntry kFieldsMenu[] = {{u"Add field", kFieldAdd}, {u"Delete field", kFieldDelete}};
constexpr MenuEntry kCodeExceptionsMenu[] = {
    {u"Edit exception", kExceptionEdit}, {u"Add exception", kExceptionAdd},
    {u"Delete exception", kExceptionDelete}, kSeparator,
    {u"Move Up", kExceptionMoveUp},      {u"Move Down", kExceptionMoveDown},
};
constexpr MenuEntry kAttributePropsMenu[] = {
    {u"&Copy selection", kPropsCopySelection}, {u"Copy &all", kPropsCopyAll}};
// The keys after the tabs are display text only, because CreateContextMenu passes
// Shortcuts::kShown. Changing one here does not change which key the view reacts to.
constexpr MenuEntry kCodeContextMenu[] = {
    {u"&Edit opcode\tCtrl+E", kCodeEditOpcode},
    {u"Insert instruction &before...\tIns", kCodeInsertBefore},
    {u"Insert instruction af&ter...\tShift+Ins", kCodeInsertAfter},
    {u"&Replace instruction...\tCtrl+R", kCodeReplaceInstruction},
    {u"&Delete instruction\tDel", kCodeDeleteInstruction},
    kSeparator,
    {u"Add e&xception handler for selected code", kCodeAddExceptionHandler},
    kSeparator,
    {u"&Copy selection\tCtrl+C", kCodeCopySelection},
    {u"Copy &all", kCodeCopyAll},
    kSeparator,
    {u"&Find...\tCtrl+F", kCodeFind},
    kSeparator,
    {u"&Opcode description\tCtrl+H", kCodeOpcodeDescription},
};
constexpr MenuEntry kLocalVarsMenu[] = {
    {u"Add Local Variable", kLocalVarAdd}, {u"Delete Local Variable", kLocalVarDelete}};

// CreateContextMenu compares these names exactly, case included; a misspelt name gives an empty
// menu, not an error.
constexpr ContextPopup kContextPopups[] = {
    {"cp_menu", kCpMenu},
    {"interfaces_menu", kInterfacesMenu},
    {"attributes_menu", kAttributesMenu},
    {"innerclasses_menu", kInnerClassesMenu},
    {"methods_menu", kMethodsMenu},
    {"fields_menu", kFieldsMenu},
    {"code_exc_menu", kCodeExceptionsMenu},
    {"attrib_props_menu", kAttributePropsMenu},
    {"code_ctx_menu", kCodeContextMenu},
    {"localvars_menu", kLocalVarsMenu},
};

// What a shortcut after the tab of an item's text does.
enum class Shortcuts {
    kShown,  // only shown: the view that opens the menu handles the keys itself
    kBound,  // the action's shortcut: the keys run it anywhere in the window
};

// Appends the entries to `menu` in table order and leaves what it already holds, so filling the
// same menu twice doubles its items.
void AddEntries(QMenu& menu, std::span<const MenuEntry> entries, Shortcuts shortcuts) {
    for (const MenuEntry& entry : entries) {
        if (entry.IsSeparator()) {
            menu.addSeparator();
        } else if (entry.command == 0) {
            // The new submenu belongs to `menu` and is destroyed with it. The shortcut mode is
            // passed down, so nested items behave like those at the top.
            AddEntries(*menu.addMenu(ToQString(entry.text)), entry.submenu, shortcuts);
        } else {
            QString text = ToQString(entry.text);
            // For "&Open\tCtrl+O" the tab is at index 5: left(5) gives the label "&Open" and
            // mid(6) the key text "Ctrl+O". Without a tab the result is -1, and the text is used
            // whole with no shortcut set.
            qsizetype tab = text.indexOf(u'\t');
            // In the kShown case the tab stays in the text, and QMenu draws what follows it in the
            // shortcut column.
            QAction* action = menu.addAction(shortcuts == Shortcuts::kBound && tab >= 0 ? text.left(tab) : text);
            action->setData(entry.command);
            // The menu shows a bound shortcut after the text, as it showed the tab's part.
            if (shortcuts == Shortcuts::kBound && tab >= 0) action->setShortcut(QKeySequence(text.mid(tab + 1)));
        }
    }
}

// Searches depth first and returns the first match, so a command used twice in one menu yields the
// earlier action.
QAction* FindIn(const QList<QAction*>& actions, int command) {
    for (QAction* action : actions) {
        // An action that opens a submenu is only searched through, never returned itself.
        if (QMenu* submenu = action->menu()) {
            if (QAction* found = FindIn(submenu->actions(), command)) return found;
        } else if (!action->isSeparator() && action->data().toInt() == command) {
            // Actions without data read as 0 here; the separator test keeps a search for 0 from
            // returning a separator.
            return action;
        }
    }
    return nullptr;
}

}  // namespace

std::span<const MenuEntry> MainMenuEntries() { return kMainMenu; }

std::span<const ContextPopup> ContextPopups() { return kContextPopups; }

// Only the text and submenu of the top entries are read, so a separator or a plain command placed
// in kMainMenu would become an empty popup.
void FillMenuBar(QMenuBar& bar) {
    for (const MenuEntry& popup : kMainMenu) {
        AddEntries(*bar.addMenu(ToQString(popup.text)), popup.submenu, Shortcuts::kBound);
    }
}

QMenu* CreateContextMenu(std::string_view name, QWidget* parent) {
    // Qt deletes the menu with `parent`; a caller that opens menus repeatedly under a long-lived
    // parent has to delete each one itself or they pile up.
    auto* menu = new QMenu(parent);
    for (const ContextPopup& popup : kContextPopups) {
        if (popup.name == name) AddEntries(*menu, popup.entries, Shortcuts::kShown);
    }
    return menu;
}

// The actions of a menu bar are its popups, so the search reaches the items through their
// submenus.
QAction* FindCommand(const QWidget& widget, int command) { return FindIn(widget.actions(), command); }

}  // namespace vel
