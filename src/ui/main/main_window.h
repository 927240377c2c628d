#pragma once
// CDlgMain, the program's one top-level window: the main menu, the four class pages in a tab
// widget, the workspace tree beside them when an archive or folder is open, opening (chooser,
// recent files, drop) and saving the class or workspace of AppContext, the title with the file
// name and modified state, and the Help and Options services. Closing it ends the program.

#include <QMainWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_context.h"
#include "app/class_document.h"
#include "text/reference_path_text.h"

class QMenu;
class QTabWidget;

namespace vel {

class CDlgOpcodesHelp;
class ClassPage;
class GuiThreadServices;
class HistoryView;
class WorkspaceSearchWindow;
class WorkspaceView;

class CDlgMain final : public QMainWindow {
    Q_OBJECT
public:
    explicit CDlgMain(AppContext& context, QWidget* parent = nullptr);
    ~CDlgMain() override;

    // Sets the title from the class file: name and " - *modified" while modified.
    void RefreshTitle();
    // After a command changed the class: the title, the Edit menu and the undo history.
    void DocumentChanged();

    // Runs the command with this number as its menu item would (recent files: 49152 + slot).
    void RunCommand(int command);

    // The save question, then the file, archive or folder is opened. Used by the recent files and
    // drops.
    void OpenAfterSaveQuestion(const std::filesystem::path& path);

    // Brings the window forward on the page of `place` with the place selected (the references
    // list goes there).
    void GoToPlace(const ReferencePlace& place);

    // Opens the workspace class a search found (by its entry's name) and goes to the place there.
    void GoToSearchHit(int row);

    QTabWidget& tabs() { return *tabs_; }
    HistoryView& historyView() { return *history_view_; }
    WorkspaceView& workspaceView() { return *workspace_view_; }
    // The Search Workspace window; null until first opened, and again once the workspace changed.
    WorkspaceSearchWindow* searchWindow() { return search_window_; }
    const AppContext& context() const { return context_; }
    // Whether the update check started from the Help menu is still running.
    bool UpdateCheckRunning() const { return update_thread_.joinable(); }

signals:
    // The update check started from the Help menu has finished.
    void updateCheckFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void AddPage(const QString& label, ClassPage* page);
    // The save question before what is open is replaced or the window closes; whether to go on.
    bool AskSaveQuestion();
    void OpenCommand();
    void OpenFolderCommand();
    void Open(const std::filesystem::path& path);
    // Save or Save As (`save`), then the title.
    void SaveCommand(SaveOutcome (*save)(AppContext&, OwnerWindow));
    void OpenRecentFile(int slot);
    // Shows the workspace class of archive entry `entry` in the pages.
    void ChooseClass(std::size_t entry);
    // Shows the workspace tree of the context (hidden when there is none), widening the window
    // when the tree first shows.
    void ShowWorkspace();
    void RegisterShellVerbCommand(bool registered);
    void StartUpdateCheck();
    void RestoreCommand();
    void SearchWorkspaceCommand();
    void UndoCommand();
    void RedoCommand();
    // Undoes or redoes until `position` commands are done (the history view's rows).
    void GoToState(std::size_t position);
    // After undo or redo: every page shows the class anew, and the status bar says what happened.
    void HistoryMoved(const std::u16string& status);
    void UpdateEditCommands();
    void SettingsCommand();
    void AboutCommand();
    void FinishUpdateCheck();
    // After the class was replaced (open): Save greyed or not, recent files, title, current page.
    void ClassReplaced();
    void RebuildRecentMenu();
    void UpdateShellVerbMenu();
    void UpdateSaveCommand();
    void RefreshCurrentPage();
    void SetCommandEnabled(int command, bool enabled);
    OwnerWindow owner() { return this; }

    AppContext& context_;
    QTabWidget* tabs_ = nullptr;
    HistoryView* history_view_ = nullptr;
    WorkspaceView* workspace_view_ = nullptr;
    WorkspaceSearchWindow* search_window_ = nullptr;
    QMenu* recent_menu_ = nullptr;
    std::vector<ClassPage*> pages_;
    std::unique_ptr<CDlgOpcodesHelp> opcode_help_;
    std::unique_ptr<GuiThreadServices> update_services_;
    std::thread update_thread_;
};

// The main window of `context`, or null when there is none.
CDlgMain* MainWindowOf(const AppContext& context);

}  // namespace vel
