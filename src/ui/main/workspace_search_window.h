#pragma once
// "Search Workspace": the user asks for a text, a number, or the uses of a class, field or method,
// and the search runs over every class of the open workspace on worker threads, with its progress
// and a Cancel button. The places found fill a table (class, member, offset, text); a double click
// (or Enter) on one reports it, and the main window opens the class there. The window stays open
// beside the main window, so that one place after another can be visited.

#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/workspace_search.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

namespace vel {

class TextTableModel;
class TextTableView;

class WorkspaceSearchWindow final : public QDialog {
    Q_OBJECT
public:
    WorkspaceSearchWindow(AppContext& context, QWidget* parent = nullptr);
    // A search still running is cancelled and waited for.
    ~WorkspaceSearchWindow() override;

    bool Running() const { return worker_ != nullptr; }
    const std::vector<WorkspaceSearchHit>& Hits() const { return hits_; }

    // The query as the fields stand.
    ClassSearchQuery Query() const;
    // Fills the fields from `query` (what a test or a later caller asks for).
    void SetQuery(const ClassSearchQuery& query);
    // Starts a search of the workspace with the fields' query; a query that cannot run is reported.
    void StartSearch();
    void CancelSearch();

    QComboBox* kindBox() const { return kind_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* cancelButton() const { return cancel_; }
    TextTableView* results() const { return table_; }
    QLabel* status() const { return status_; }

    // Close, Escape and the close box cancel a running search first.
    void reject() override;

signals:
    // A search has ended (finished or cancelled) and its places are in the table.
    void searchFinished();
    // The user chose the place of hit `row` (double click or Enter).
    void hitChosen(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void KindChanged();
    void ShowProgress();
    void SearchEnded();
    OwnerWindow owner() { return this; }

    AppContext& context_;
    QComboBox* kind_;
    QLineEdit* text_;
    QLineEdit* owner_;
    QLineEdit* name_;
    QLineEdit* descriptor_;
    QCheckBox* case_sensitive_;
    QCheckBox* regex_;
    QComboBox* access_;
    QPushButton* search_;
    QPushButton* cancel_;
    QProgressBar* progress_bar_;
    QLabel* status_;
    TextTableModel* model_;
    TextTableView* table_;
    QTimer* progress_timer_;

    QThread* worker_ = nullptr;
    std::unique_ptr<WorkspaceSearchProgress> progress_;
    // Set by the worker; read once it has finished.
    std::optional<WorkspaceSearchResult> result_;
    std::vector<WorkspaceSearchHit> hits_;
    std::u16string cell_;  // the text of the cell the table asked for last
};

}  // namespace vel
