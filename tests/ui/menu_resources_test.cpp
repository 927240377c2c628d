/*
 * Checks the menu tables and the Qt menus built from them: texts, shortcuts, order and command
 * numbers. Main menu items are looked up by number in a filled QMenuBar and compared with a table
 * of expected values; popups are built by name under a throwaway owner widget. The uniqueness test
 * skips the widgets and walks the entry tables themselves, submenus included. No state is shared,
 * so the tests can run in any order.
 */
#include "ui/common/menu_resources.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace vel {
namespace {

struct CommandCase {
    int command;
    const char* text;
    const char* shortcut;  // "" for none
};

// Every item of menu 103 with its text and the standard shortcut it carries, found by its number.
constexpr CommandCase kMainMenuItems[] = {
    {command::kOpen, "&Open", "Ctrl+O"},
    {command::kOpenFolder, "Open &Folder...", "Ctrl+Shift+O"},
    {command::kSave, "&Save", "Ctrl+S"},
    {command::kSaveAs, "Save &As...", "Ctrl+Shift+S"},
    {command::kExit, "&Exit", "Ctrl+Q"},
    {command::kUndo, "&Undo", "Ctrl+Z"},
    {command::kRedo, "&Redo", "Ctrl+Shift+Z"},
    {command::kUndoHistory, "Undo &History", ""},
    {command::kRestoreDebugInfo, "&Restore Debug Info", ""},
    {command::kSearchWorkspace, "&Search Workspace...", "Ctrl+Shift+F"},
    {command::kRegisterShellVerb, "&Register shell extension", ""},
    {command::kUnregisterShellVerb, "&Unregister shell extension", ""},
    {command::kSettings, "&Settings", ""},
    {command::kHelpTopics, "&Help Topics", "F1"},
    {command::kOpcodesHelp, "&Opcodes Help", ""},
    {command::kCheckForUpdates, "&Check for Updates", ""},
    {command::kDonate, "&Donate", ""},
    {command::kAbout, "&About", ""},
};

// This goes from the expected table to the menu, so an item that only the menu has passes
// unnoticed here; the size check in CommandNumbersAreUniqueWithinEachMenu catches that one.
TEST(MenuResources, MainMenuCarriesEveryCommandWithItsTextAndShortcut) {
    QMenuBar bar;
    FillMenuBar(bar);
    QStringList popups;
    for (QAction* action : bar.actions()) popups << action->text();
    EXPECT_EQ(popups, (QStringList{"&File", "&Edit", "&Tools", "&Options", "&Help"}));
    for (const CommandCase& item : kMainMenuItems) {
        QAction* action = FindCommand(bar, item.command);
        ASSERT_NE(action, nullptr) << item.command;
        EXPECT_EQ(action->text(), QString::fromUtf8(item.text)) << item.command;
        // A row without a shortcut gives an empty QKeySequence, equal to that of an action with
        // none set, so such rows fail if the item gains a shortcut.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromUtf8(item.shortcut))) << item.command;
    }
    EXPECT_EQ(FindCommand(bar, 12345), nullptr);
}

TEST(MenuResources, FileMenuOrderWithTheRecentFilesSubmenuHoldingOneSeparator) {
    QMenuBar bar;
    FillMenuBar(bar);
    QMenu* file = bar.actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    QStringList texts;
    for (QAction* action : file->actions()) texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"&Open", "Open &Folder...", "&Save", "Save &As...", "-", "&Recent files", "-", "&Exit"}));
    // Separators are actions too and count in the index: the four items from Open to Save As are 0
    // to 3, the separator is 4, the submenu 5.
    QMenu* recent = file->actions().at(5)->menu();
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_TRUE(recent->actions().at(0)->isSeparator());
}

TEST(MenuResources, ContextPopupsInResourceOrderWithDistinctCommands) {
    std::vector<std::string_view> names;
    for (const ContextPopup& popup : ContextPopups()) names.push_back(popup.name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"cp_menu", "interfaces_menu", "attributes_menu",
                                                    "innerclasses_menu", "methods_menu", "fields_menu",
                                                    "code_exc_menu", "attrib_props_menu", "code_ctx_menu",
                                                    "localvars_menu"}));
    QWidget owner;
    QMenu* cp = CreateContextMenu("cp_menu", &owner);
    QStringList texts;
    for (QAction* action : cp->actions()) texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"Copy Text", "-", "Edit Item", "Add Item", "Show References", "-",
                                  "Run Python Script", "-", "Run Python Script on All Utf8 Objects"}));
    QAction* find = FindCommand(*CreateContextMenu("code_ctx_menu", &owner), command::kCodeFind);
    ASSERT_NE(find, nullptr);
    // The tab is part of the action's text: Qt draws what follows it in the shortcut column but
    // binds no key to it.
    EXPECT_EQ(find->text(), "&Find...\tCtrl+F");
    // An unknown name gives an empty menu, not null; the result is used here without a check.
    EXPECT_TRUE(CreateContextMenu("no_such_menu", &owner)->actions().isEmpty());
}

TEST(MenuResources, CommandNumbersAreUniqueWithinEachMenu) {
    // A lambda has no name to call itself by, so it is passed to itself as the first argument. The
    // return type must be written out, since the recursive call comes before it could be deduced.
    auto collect = [](auto& self, std::span<const MenuEntry> entries, std::set<int>& seen) -> void {
        for (const MenuEntry& entry : entries) {
            // Entries with number 0 are left out, or the second of them would fail as a duplicate.
            if (entry.command != 0) {
                EXPECT_TRUE(seen.insert(entry.command).second) << entry.command;
            }
            // The same set goes down into the submenu, so a number used at two depths is caught as
            // well.
            self(self, entry.submenu, seen);
        }
    };
    std::set<int> main_commands;
    collect(collect, MainMenuEntries(), main_commands);
    EXPECT_EQ(main_commands.size(), std::size(kMainMenuItems));
    for (const ContextPopup& popup : ContextPopups()) {
        // A fresh set for each popup: two popups may share a command, one popup may not repeat it.
        std::set<int> seen;
        collect(collect, popup.entries, seen);
        EXPECT_FALSE(seen.empty()) << popup.name;
    }
}

}  // namespace
}  // namespace vel
