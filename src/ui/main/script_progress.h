#pragma once
// The progress line of the decrypter windows: runs their scripts one at a time on a thread of their
// own (ScriptRun), shows what runs and how far a run over many constants has got, and offers
// Cancel, which stops the script in the middle. Each outcome comes back on the window's thread.

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

#include "python/script_run.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vel {

class ScriptProgress final : public QWidget {
    Q_OBJECT
public:
    using Finished = std::function<void(const ScriptOutcome& outcome, ScriptRun::Stop stop)>;

    explicit ScriptProgress(QWidget* parent);
    ~ScriptProgress() override;

    // Runs `script` over `input` and shows the line with `text` and, when `total` is above 1, the
    // bar at `done` of `total`. `finished` gets the outcome on this widget's thread.
    void Start(const BridgeEntryPoints& bridge, std::string script, std::vector<std::uint8_t> input,
               std::chrono::milliseconds time_limit, const QString& text, int done, int total, Finished finished);
    bool Running() const { return run_ != nullptr; }
    // Stops the run in progress; its outcome still comes, marked cancelled.
    void Cancel();

    QPushButton& cancelButton() { return *cancel_; }

private:
    void RunEnded();

    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    std::unique_ptr<ScriptRun> run_;
    Finished finished_;
};

}  // namespace vel
