#pragma once
// The program's two menu resources as data: the main menu (103) and the context menus that the
// class views and dialogs open (126). Every action made from them carries its command number in
// QAction::data(), so that code and tests find and trigger it by number.

#include <span>
#include <string_view>

class QMenu;
class QMenuBar;
class QWidget;
class QAction;

namespace vel {

namespace command {
// Main menu.
inline constexpr int kOpen = 40001;
inline constexpr int kAbout = 40002;
inline constexpr int kExit = 40003;
inline constexpr int kSave = 40004;
inline constexpr int kSaveAs = 40005;
inline constexpr int kHelpTopics = 40006;
inline constexpr int kCheckForUpdates = 40029;
inline constexpr int kRegisterShellVerb = 40031;
inline constexpr int kUnregisterShellVerb = 40033;
inline constexpr int kSettings = 40058;
inline constexpr int kOpcodesHelp = 40070;
inline constexpr int kDonate = 40073;
inline constexpr int kRestoreDebugInfo = 40076;
inline constexpr int kUndo = 40090;
inline constexpr int kRedo = 40091;
inline constexpr int kUndoHistory = 40092;
inline constexpr int kSearchWorkspace = 40120;
inline constexpr int kOpenFolder = 40121;
// The recent files: one command per settings slot, 49152 + slot.
inline constexpr int kFirstRecentFile = 49152;
inline constexpr int kLastRecentFile = 49161;
// Context menus.
inline constexpr int kCpCopyText = 40014;
inline constexpr int kCpEditItem = 40015;
inline constexpr int kCpAddItem = 40016;
inline constexpr int kCpShowReferences = 40017;
inline constexpr int kCpRunPythonScript = 40060;
inline constexpr int kCpRunPythonScriptOnAll = 40063;
inline constexpr int kInterfaceCopyText = 40021;
inline constexpr int kInterfaceEdit = 40019;
inline constexpr int kInterfaceAdd = 40018;
inline constexpr int kInterfaceDelete = 40020;
inline constexpr int kAttributeEdit = 40022;
inline constexpr int kAttributeView = 40025;
inline constexpr int kAttributeAdd = 40023;
inline constexpr int kAttributeDelete = 40024;
inline constexpr int kInnerClassAdd = 40026;
inline constexpr int kInnerClassDelete = 40027;
inline constexpr int kMethodAdd = 40034;
inline constexpr int kMethodDelete = 40035;
inline constexpr int kFieldAdd = 40037;
inline constexpr int kFieldDelete = 40036;
inline constexpr int kExceptionEdit = 40039;
inline constexpr int kExceptionAdd = 40040;
inline constexpr int kExceptionDelete = 40041;
inline constexpr int kExceptionMoveUp = 40044;
inline constexpr int kExceptionMoveDown = 40043;
inline constexpr int kPropsCopySelection = 40064;
inline constexpr int kPropsCopyAll = 40065;
inline constexpr int kCodeEditOpcode = 40079;
inline constexpr int kCodeAddExceptionHandler = 40080;
inline constexpr int kCodeCopySelection = 40066;
inline constexpr int kCodeCopyAll = 40067;
inline constexpr int kCodeFind = 40082;
inline constexpr int kCodeOpcodeDescription = 40068;
inline constexpr int kCodeInsertBefore = 40122;
inline constexpr int kCodeInsertAfter = 40123;
inline constexpr int kCodeReplaceInstruction = 40124;
inline constexpr int kCodeDeleteInstruction = 40125;
inline constexpr int kLocalVarAdd = 40077;
inline constexpr int kLocalVarDelete = 40078;
}  // namespace command

// One entry of a menu: an item (text and command), a separator (no text), or a submenu (text and
// its entries, command 0). A tab in a text separates the shortcut shown at the right; in the main
// menu it is the action's shortcut too.
struct MenuEntry {
    std::u16string_view text;
    int command = 0;
    std::span<const MenuEntry> submenu = {};
    bool IsSeparator() const { return text.empty(); }
};

// A named popup of the context-menu resource.
struct ContextPopup {
    std::string_view name;
    std::span<const MenuEntry> entries;
};

// Menu 103: the main menu's popups ("&File", "&Edit", "&Tools", "&Options", "&Help") with their
// entries.
std::span<const MenuEntry> MainMenuEntries();
// Menu 126: "cp_menu", "interfaces_menu", "attributes_menu", "innerclasses_menu", "methods_menu",
// "fields_menu", "code_exc_menu", "attrib_props_menu", "code_ctx_menu", "localvars_menu".
std::span<const ContextPopup> ContextPopups();

// Fills `bar` with the main menu, its items' shortcuts bound to their actions.
void FillMenuBar(QMenuBar& bar);
// A new menu of the context popup `name` (empty when there is none of that name), owned by
// `parent`.
QMenu* CreateContextMenu(std::string_view name, QWidget* parent);
// The action carrying `command` in `widget`'s menus and submenus (a QMenuBar or QMenu), or null.
QAction* FindCommand(const QWidget& widget, int command);

}  // namespace vel
