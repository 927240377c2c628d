#pragma once
// CDlgRestoreDebugInfo, "Restore Debug Info": the user picks the halves to run and the ".vel" file,
// then watches the run's messages. The run works on a worker thread on a copy of the open class; the
// dialog refuses a second run and closing (Close, Escape, the close box) while it is active. A run
// that succeeded replaces the open class with its result as one command, "Restore debug info",
// which the user can undo; the class stays changed in memory for the main window to save.

#include <QDialog>

#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "ui/main/list_box_logger.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QThread;

namespace vel {

class ListView;

class CDlgRestoreDebugInfo final : public QDialog {
    Q_OBJECT
public:
    CDlgRestoreDebugInfo(AppContext& context, QWidget* parent = nullptr);
    // A run still active is waited for here: the worker never waits for this thread, so this ends.
    ~CDlgRestoreDebugInfo() override;

    bool Running() const { return worker_ != nullptr; }
    const LogListModel& log() const { return *log_; }

    // Close, Escape and the close box: refused with a warning while a run is active.
    void reject() override;

signals:
    // A run starts / has ended, every line it logged is in the list and its result is in the class.
    void runStarted();
    void runFinished();

private:
    void ChooseOutputFile();
    void StartRun();
    void RunEnded();
    void WarnStillActive();
    OwnerWindow owner() { return this; }

    AppContext& context_;
    QCheckBox* line_numbers_;
    QCheckBox* local_variables_;
    QLineEdit* input_;
    QLineEdit* output_;
    std::filesystem::path suggested_output_;  // the listing beside the class, as the system names it
    QPushButton* browse_;
    ListView* list_;
    QPushButton* close_;
    QPushButton* restore_;
    LogListModel* log_;
    CListBoxLogger logger_;
    QThread* worker_ = nullptr;
    // The bytes of the restored copy, set by the worker; read once it has finished.
    std::optional<std::vector<std::uint8_t>> restored_;
    bool scroll_pending_ = false;
};

}  // namespace vel
