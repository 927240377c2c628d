#include "ui/main/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "app/class_document.h"
#include "app/edit_history.h"
#include "app/help.h"
#include "app/shell_verb.h"
#include "app/update_check.h"
#include "app/workspace.h"
#include "app/workspace_commands.h"
#include "base/paths.h"
#include "ui/code/opcode_help_window.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/main/about_dialog.h"
#include "ui/main/class_page.h"
#include "ui/main/constant_pool_page.h"
#include "ui/main/member_page.h"
#include "ui/main/gui_thread_services.h"
#include "ui/main/history_view.h"
#include "ui/main/overview_page.h"
#include "ui/main/restore_dialog.h"
#include "ui/main/settings_dialog.h"
#include "ui/main/workspace_search_window.h"
#include "ui/main/workspace_view.h"

namespace vel {
namespace {

// The width of the workspace tree when it first shows, and the window's then at least.
constexpr int kWorkspaceWidth = 240;
constexpr int kWindowWidthWithWorkspace = 800 + kWorkspaceWidth;

// A menu shows "&" as a mnemonic marker: doubled, a path shows as it is.
QString MenuText(const std::u16string& text) { return ToQString(text).replace('&', QStringLiteral("&&")); }

// A window title shows "[*]" as the modified marker; "[*][*]" shows one "[*]" as it is.
QString TitleText(const std::u16string& text) {
    return ToQString(text).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

// The first dropped local file, or none.
std::optional<std::filesystem::path> FirstDroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().isEmpty()) return std::nullopt;
    const QUrl& url = data->urls().constFirst();
    if (!url.isLocalFile()) return std::nullopt;
    // The address carries the name's bytes percent-encoded. Decoded as bytes, not as text, a name
    // that is no UTF-8 still names its file.
    const QByteArray name = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (name.isEmpty()) return std::nullopt;
    return std::filesystem::path(name.toStdString());
}

}  // namespace

CDlgMain::CDlgMain(AppContext& context, QWidget* parent) : QMainWindow(parent), context_(context) {
    // Made once, hidden until asked for; the code listings find it through the context.
    opcode_help_ = std::make_unique<CDlgOpcodesHelp>(context_);
    FillMenuBar(*menuBar());
    connect(menuBar(), &QMenuBar::triggered, this, [this](QAction* action) {
        if (action->data().isValid()) RunCommand(action->data().toInt());
    });
    // The one submenu of the File menu.
    for (QAction* item : menuBar()->actions().constFirst()->menu()->actions()) {
        if (item->menu()) recent_menu_ = item->menu();
    }
    // Redo answers the other common key too.
    if (QAction* redo = FindCommand(*menuBar(), command::kRedo)) {
        redo->setShortcuts({QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    }
    // There from the start, so that the first message does not move the pages.
    statusBar();
    history_view_ = new HistoryView(context_, this);
    addDockWidget(Qt::RightDockWidgetArea, history_view_);
    history_view_->hide();
    connect(history_view_, &HistoryView::stateChosen, this, &CDlgMain::GoToState);
    workspace_view_ = new WorkspaceView(context_, this);
    addDockWidget(Qt::LeftDockWidgetArea, workspace_view_);
    connect(workspace_view_, &WorkspaceView::classChosen, this, &CDlgMain::ChooseClass);

    DocumentChanged();
    UpdateSaveCommand();
    UpdateShellVerbMenu();
    setAcceptDrops(true);
    RebuildRecentMenu();

    tabs_ = new QTabWidget(this);
    setCentralWidget(tabs_);
    AddPage(QStringLiteral("Overview"), new OverviewPage(context_, tabs_));
    AddPage(QStringLiteral("Constant Pool"), new ConstantPoolPage(context_, tabs_));
    AddPage(QStringLiteral("Fields"), new FieldsPage(context_, tabs_));
    AddPage(QStringLiteral("Methods"), new MethodsPage(context_, tabs_));
    tabs_->setCurrentIndex(0);
    // Connected after the pages were added: the first addTab already reports a change. Every
    // selection rebuilds the page from the class, so an edit made elsewhere shows.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { RefreshCurrentPage(); });
    setMinimumSize(750, 520);
    resize(800, 560);
    // A workspace opened from the command line, with the class chosen there.
    ShowWorkspace();
}

CDlgMain::~CDlgMain() {
    if (update_services_) update_services_->Abandon();
    if (update_thread_.joinable()) update_thread_.join();
}

void CDlgMain::AddPage(const QString& label, ClassPage* page) {
    pages_.push_back(page);
    connect(page, &ClassPage::classChanged, this, &CDlgMain::DocumentChanged);
    connect(page, &ClassPage::statusMessage, this, [this](const QString& text) { statusBar()->showMessage(text); });
    tabs_->addTab(page, label);
    page->Refresh();
}

void CDlgMain::RefreshTitle() { setWindowTitle(TitleText(MainWindowTitle(context_))); }

void CDlgMain::DocumentChanged() {
    RefreshTitle();
    UpdateEditCommands();
    history_view_->Refresh();
    workspace_view_->MarksChanged();
}

void CDlgMain::UpdateEditCommands() {
    if (QAction* undo = FindCommand(*menuBar(), command::kUndo)) {
        // "&Undo ...": the mnemonic stays on the verb, an "&" of the name shows as it is.
        undo->setText(QLatin1Char('&') + MenuText(UndoMenuText(context_.document)));
        undo->setEnabled(context_.document.CanUndo());
    }
    if (QAction* redo = FindCommand(*menuBar(), command::kRedo)) {
        redo->setText(QLatin1Char('&') + MenuText(RedoMenuText(context_.document)));
        redo->setEnabled(context_.document.CanRedo());
    }
}

void CDlgMain::RunCommand(int command) {
    if (command >= command::kFirstRecentFile && command <= command::kLastRecentFile) {
        OpenRecentFile(command - command::kFirstRecentFile);
        return;
    }
    switch (command) {
        case command::kOpen: OpenCommand(); break;
        case command::kOpenFolder: OpenFolderCommand(); break;
        case command::kSave: SaveCommand(SaveOpenFile); break;
        case command::kSaveAs: SaveCommand(SaveOpenFileAs); break;
        case command::kExit: close(); break;
        case command::kRegisterShellVerb: RegisterShellVerbCommand(true); break;
        case command::kUnregisterShellVerb: RegisterShellVerbCommand(false); break;
        case command::kHelpTopics:
            OpenHelp(*context_.interaction, *context_.launcher, owner(), std::filesystem::path(context_.programDirectory));
            break;
        case command::kDonate: OpenDonationPage(*context_.launcher); break;
        case command::kCheckForUpdates: StartUpdateCheck(); break;
        case command::kOpcodesHelp: opcode_help_->Present(); break;
        case command::kRestoreDebugInfo: RestoreCommand(); break;
        case command::kSearchWorkspace: SearchWorkspaceCommand(); break;
        case command::kUndo: UndoCommand(); break;
        case command::kRedo: RedoCommand(); break;
        case command::kUndoHistory:
            history_view_->show();
            history_view_->raise();
            history_view_->list()->setFocus();
            break;
        case command::kSettings: SettingsCommand(); break;
        case command::kAbout: AboutCommand(); break;
        default: break;
    }
}

bool CDlgMain::AskSaveQuestion() {
    const bool go_on = AskSaveAllChanges(context_, owner());
    // Saving all may have left a jar's signature files out: the tree is read again.
    workspace_view_->Reset();
    RefreshTitle();
    return go_on;
}

void CDlgMain::OpenCommand() {
    if (!AskSaveQuestion()) return;
    if (std::optional<std::filesystem::path> path = ChooseClassFileToOpen(context_, owner())) Open(*path);
}

void CDlgMain::OpenFolderCommand() {
    if (!AskSaveQuestion()) return;
    if (std::optional<std::filesystem::path> path = ChooseFolderToOpen(context_, owner())) Open(*path);
}

void CDlgMain::OpenAfterSaveQuestion(const std::filesystem::path& path) {
    if (!AskSaveQuestion()) return;
    Open(path);
}

void CDlgMain::Open(const std::filesystem::path& path) {
    // A file that failed to load left the open class as it was; only the recent files changed.
    if (OpenFileOrWorkspace(context_, owner(), path) == OpenOutcome::kLoaded) ClassReplaced();
    else RebuildRecentMenu();
}

void CDlgMain::GoToPlace(const ReferencePlace& place) {
    // The tabs are in the order of the pages.
    tabs_->setCurrentIndex(static_cast<int>(place.page));
    pages_[static_cast<std::size_t>(place.page)]->ShowPlace(place);
    raise();
    activateWindow();
}

void CDlgMain::OpenRecentFile(int slot) {
    const auto& recent = context_.settings.recent_files();
    if (slot < 0 || slot >= static_cast<int>(recent.size()) || recent[slot].empty()) return;
    // A copy: opening reorders the recent files.
    OpenAfterSaveQuestion(PathFromText(recent[slot]));
}

void CDlgMain::SaveCommand(SaveOutcome (*save)(AppContext&, OwnerWindow)) {
    if (save(context_, owner()) != SaveOutcome::kSaved) return;
    // A save may have left out a jar's signature files: the tree is read again.
    workspace_view_->Reset();
    DocumentChanged();
}

void CDlgMain::ShowWorkspace() {
    const bool was_shown = workspace_view_->isVisibleTo(this);
    workspace_view_->Reset();
    if (was_shown || !context_.workspace) return;
    // The tree takes its room beside the pages, which keep theirs.
    resizeDocks({workspace_view_}, {kWorkspaceWidth}, Qt::Horizontal);
    if (width() < kWindowWidthWithWorkspace) resize(kWindowWidthWithWorkspace, height());
}

void CDlgMain::ChooseClass(std::size_t entry) {
    if (!ChooseWorkspaceClass(context_, owner(), entry)) {
        // The pages still show the class they showed: so does the tree.
        if (context_.workspace && context_.workspace->Current()) workspace_view_->SelectEntry(*context_.workspace->Current());
        return;
    }
    for (ClassPage* page : pages_) page->Refresh();
    UpdateSaveCommand();
    DocumentChanged();
}

void CDlgMain::SearchWorkspaceCommand() {
    if (!context_.workspace) return;
    if (!search_window_) {
        search_window_ = new WorkspaceSearchWindow(context_, this);
        connect(search_window_, &WorkspaceSearchWindow::hitChosen, this, &CDlgMain::GoToSearchHit);
    }
    search_window_->show();
    search_window_->raise();
    search_window_->activateWindow();
}

void CDlgMain::GoToSearchHit(int row) {
    if (!search_window_ || !context_.workspace || row < 0 || static_cast<std::size_t>(row) >= search_window_->Hits().size()) {
        return;
    }
    const WorkspaceSearchHit& hit = search_window_->Hits()[static_cast<std::size_t>(row)];
    // Entries are found by name: a save that left a signature out has moved the later ones.
    std::optional<std::size_t> entry = context_.workspace->Find(hit.entry_name);
    if (!entry) return;
    if (context_.workspace->Current() != entry) {
        ChooseClass(*entry);
        workspace_view_->SelectEntry(*entry);
    }
    if (context_.workspace->Current() == entry) GoToPlace(hit.hit.place);
}

void CDlgMain::RestoreCommand() {
    CDlgRestoreDebugInfo dialog(context_, this);
    // The run works on a copy; its end puts the result in the class in one step, which loads every
    // object anew while the dialog is still open: the pages behind it show the new class at once.
    connect(&dialog, &CDlgRestoreDebugInfo::runFinished, this, [this] {
        for (ClassPage* page : pages_) page->Refresh();
        DocumentChanged();
    });
    context_.interaction->RunDialog(ModalOf(dialog));
    for (ClassPage* page : pages_) page->Refresh();
    DocumentChanged();
}

void CDlgMain::UndoCommand() {
    const std::u16string name = context_.document.UndoName();
    if (context_.document.Undo()) HistoryMoved(UndoneStatusText(name));
}

void CDlgMain::RedoCommand() {
    const std::u16string name = context_.document.RedoName();
    if (context_.document.Redo()) HistoryMoved(RedoneStatusText(name));
}

void CDlgMain::GoToState(std::size_t position) {
    const std::size_t from = context_.document.Position();
    if (position == from) return;
    const bool back = position < from;
    // The command the move takes back last, or does last.
    const std::u16string name = HistoryRowText(context_.document, back ? position + 1 : position);
    // A step that could not load its bytes stops the walk where it is; what was reached shows.
    context_.document.GoTo(position);
    HistoryMoved(back ? UndoneStatusText(name) : RedoneStatusText(name));
}

void CDlgMain::HistoryMoved(const std::u16string& status) {
    // The class was loaded anew from bytes: nothing a page held of it is good any more.
    for (ClassPage* page : pages_) page->Refresh();
    DocumentChanged();
    statusBar()->showMessage(ToQString(status));
}

void CDlgMain::SettingsCommand() {
    CDlgSettings dialog(context_, this);
    if (context_.interaction->RunDialog(ModalOf(dialog)) != QDialog::Accepted) return;
    for (ClassPage* page : pages_) {
        if (auto* members = qobject_cast<MemberPage*>(page)) members->ApplySettingsFont();
    }
    UpdateShellVerbMenu();
}

void CDlgMain::AboutCommand() {
    CDlgAbout dialog(context_, this);
    context_.interaction->RunDialog(ModalOf(dialog));
}

void CDlgMain::ClassReplaced() {
    // What a search found lies in the workspace it searched.
    delete search_window_;
    search_window_ = nullptr;
    ShowWorkspace();
    UpdateSaveCommand();
    RebuildRecentMenu();
    for (ClassPage* page : pages_) page->Refresh();
    DocumentChanged();
}

void CDlgMain::RefreshCurrentPage() {
    if (auto* page = qobject_cast<ClassPage*>(tabs_->currentWidget())) page->Refresh();
}

void CDlgMain::UpdateSaveCommand() {
    SetCommandEnabled(command::kSave, HasOpenFile(context_));
    SetCommandEnabled(command::kSaveAs, HasOpenFile(context_));
    SetCommandEnabled(command::kSearchWorkspace, context_.workspace != nullptr);
}

void CDlgMain::SetCommandEnabled(int command, bool enabled) {
    if (QAction* action = FindCommand(*menuBar(), command)) action->setEnabled(enabled);
}

void CDlgMain::RebuildRecentMenu() {
    const QList<QAction*> items = recent_menu_->actions();
    for (qsizetype i = 1; i < items.size(); ++i) {
        recent_menu_->removeAction(items[i]);
        items[i]->deleteLater();
    }
    const auto& recent = context_.settings.recent_files();
    for (std::size_t slot = 0; slot < recent.size(); ++slot) {
        if (recent[slot].empty()) continue;
        recent_menu_->addAction(MenuText(recent[slot]))->setData(command::kFirstRecentFile + static_cast<int>(slot));
    }
}

void CDlgMain::UpdateShellVerbMenu() {
    const bool ours = ShellVerb::ForThisProgram(*context_.interaction).Check(owner(), false) ==
                      ShellVerbState::kThisProgram;
    SetCommandEnabled(command::kRegisterShellVerb, !ours);
    SetCommandEnabled(command::kUnregisterShellVerb, ours);
}

void CDlgMain::RegisterShellVerbCommand(bool registered) {
    context_.settings.flags.shell_extension = registered;
    ShellVerb verb = ShellVerb::ForThisProgram(*context_.interaction);
    if (registered) verb.Register(owner(), false);
    else verb.Unregister(owner(), false);
    UpdateShellVerbMenu();
}

void CDlgMain::StartUpdateCheck() {
    if (update_thread_.joinable()) return;
    SetCommandEnabled(command::kCheckForUpdates, false);
    update_services_ = std::make_unique<GuiThreadServices>(*this, *context_.interaction, *context_.launcher);
    // The download may take up to five seconds: it runs on a worker, and its questions and
    // messages come back to this thread.
    update_thread_ = std::thread([this, services = update_services_.get(), host = context_.settings.update_host()] {
        CheckForUpdate(*services, *services, owner(), host, false);
        QMetaObject::invokeMethod(this, &CDlgMain::FinishUpdateCheck, Qt::QueuedConnection);
    });
}

void CDlgMain::FinishUpdateCheck() {
    if (update_thread_.joinable()) update_thread_.join();
    update_services_.reset();
    SetCommandEnabled(command::kCheckForUpdates, true);
    emit updateCheckFinished();
}

void CDlgMain::closeEvent(QCloseEvent* event) {
    RefreshTitle();
    if (!AskSaveQuestion()) {
        event->ignore();
        return;
    }
    // The help window has no parent: left open, it would keep the program running.
    opcode_help_->hide();
    event->accept();
}

void CDlgMain::dragEnterEvent(QDragEnterEvent* event) {
    if (FirstDroppedFile(event->mimeData())) event->acceptProposedAction();
}

void CDlgMain::dropEvent(QDropEvent* event) {
    std::optional<std::filesystem::path> path = FirstDroppedFile(event->mimeData());
    if (!path) return;
    event->acceptProposedAction();
    // The drag source waits until the drop returns: the question and the load run afterwards.
    QTimer::singleShot(0, this, [this, path = *path] { OpenAfterSaveQuestion(path); });
}

CDlgMain* MainWindowOf(const AppContext& context) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<CDlgMain*>(window);
        if (main && &main->context() == &context) return main;
    }
    return nullptr;
}

}  // namespace vel
