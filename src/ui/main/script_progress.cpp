#include "ui/main/script_progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <utility>

namespace vel {

ScriptProgress::ScriptProgress(QWidget* parent)
    : QWidget(parent),
      text_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("scriptProgress"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    layout->addWidget(bar_, 1);
    layout->addWidget(cancel_);
    bar_->setTextVisible(true);
    cancel_->setAutoDefault(false);
    cancel_->setMinimumWidth(92);
    connect(cancel_, &QPushButton::clicked, this, &ScriptProgress::Cancel);
    hide();
}

// A run still going is cancelled and waited for: its thread must not outlive the window.
ScriptProgress::~ScriptProgress() = default;

void ScriptProgress::Start(const BridgeEntryPoints& bridge, std::string script, std::vector<std::uint8_t> input,
                           std::chrono::milliseconds time_limit, const QString& text, int done, int total,
                           Finished finished) {
    finished_ = std::move(finished);
    text_->setText(text);
    if (total > 1) {
        bar_->setRange(0, total);
        bar_->setValue(done);
        bar_->setFormat(QStringLiteral("%v of %m"));
    } else {
        bar_->setRange(0, 0);  // one run: the bar only shows that it goes on
    }
    cancel_->setEnabled(true);
    show();
    // The outcome is handed over on this widget's thread; a call still queued when the widget
    // goes is dropped with it.
    run_ = std::make_unique<ScriptRun>(bridge, std::move(script), std::move(input), time_limit, [this] {
        QMetaObject::invokeMethod(this, &ScriptProgress::RunEnded, Qt::QueuedConnection);
    });
}

void ScriptProgress::Cancel() {
    if (!run_) return;
    cancel_->setEnabled(false);
    text_->setText(QStringLiteral("Stopping the script..."));
    run_->Cancel();
}

void ScriptProgress::RunEnded() {
    if (!run_) return;
    std::unique_ptr<ScriptRun> run = std::move(run_);
    run->Wait();
    Finished finished = std::move(finished_);
    // The receiver may start the next run at once, or hide the line.
    finished(run->outcome(), run->stop());
}

}  // namespace vel
