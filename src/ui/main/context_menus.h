#pragma once
// The context menus of the class views and dialogs, built from one table. Every action carries its
// command number in QAction::data, so that code and tests find and trigger it by number.

#include <QMenu>

namespace vel {

// The popups by their position in the program's context-menu table.
enum class ContextMenu {
    kConstantPool = 0,
    kInterfaces = 1,
    kAttributes = 2,
    kInnerClasses = 3,
    kMethods = 4,
    kFields = 5,
    kCodeExceptions = 6,
    kAttributeProperties = 8,
    kCode = 9,
    kLocalVariables = 10,
};

namespace command {
inline constexpr int kCopyPoolText = 40014;
inline constexpr int kEditPoolItem = 40015;
inline constexpr int kAddPoolItem = 40016;
inline constexpr int kShowReferences = 40017;
inline constexpr int kAddInterface = 40018;
inline constexpr int kEditInterface = 40019;
inline constexpr int kDeleteInterface = 40020;
inline constexpr int kCopyInterfaceText = 40021;
inline constexpr int kEditAttribute = 40022;
inline constexpr int kAddAttribute = 40023;
inline constexpr int kDeleteAttribute = 40024;
inline constexpr int kViewAttribute = 40025;
inline constexpr int kAddInnerClass = 40026;
inline constexpr int kDeleteInnerClass = 40027;
inline constexpr int kAddMethod = 40034;
inline constexpr int kDeleteMethod = 40035;
inline constexpr int kDeleteField = 40036;
inline constexpr int kAddField = 40037;
inline constexpr int kEditException = 40039;
inline constexpr int kAddException = 40040;
inline constexpr int kDeleteException = 40041;
inline constexpr int kMoveExceptionDown = 40043;
inline constexpr int kMoveExceptionUp = 40044;
inline constexpr int kRunPythonScript = 40060;
inline constexpr int kRunPythonScriptOnAll = 40063;
inline constexpr int kCopySelection = 40064;
inline constexpr int kCopyAll = 40065;
inline constexpr int kCopyCodeSelection = 40066;
inline constexpr int kCopyCodeAll = 40067;
inline constexpr int kOpcodeDescription = 40068;
inline constexpr int kAddLocalVariable = 40077;
inline constexpr int kDeleteLocalVariable = 40078;
inline constexpr int kEditOpcode = 40079;
inline constexpr int kAddExceptionHandler = 40080;
inline constexpr int kFind = 40082;
}  // namespace command

// A new popup with the items of `menu` in table order (separators included), owned by `parent`.
QMenu* MakeContextMenu(ContextMenu menu, QWidget* parent);

// The action of `menu` with command number `command`; null when it has none.
QAction* FindCommand(const QMenu& menu, int command);

}  // namespace vel
