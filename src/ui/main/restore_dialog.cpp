#include "ui/main/restore_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <filesystem>

#include "app/apply_command.h"
#include "app/command_names.h"
#include "base/paths.h"
#include "restore/overwrite_question.h"
#include "restore/restore_command.h"
#include "restore/restore_run.h"
#include "ui/common/list_view.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"

namespace vel {

CDlgRestoreDebugInfo::CDlgRestoreDebugInfo(AppContext& context, QWidget* parent)
    : QDialog(parent),
      context_(context),
      line_numbers_(new QCheckBox(QStringLiteral("Restore Line Numbers"), this)),
      local_variables_(new QCheckBox(QStringLiteral("Restore Local Variables"), this)),
      input_(new QLineEdit(this)),
      output_(new QLineEdit(this)),
      browse_(new QPushButton(QStringLiteral("..."), this)),
      list_(new ListView(this)),
      close_(new QPushButton(QStringLiteral("Close"), this)),
      restore_(new QPushButton(QStringLiteral("Restore"), this)),
      log_(new LogListModel(this)),
      logger_(*log_) {
    setWindowTitle(QStringLiteral("Restore Debug Info"));
    input_->setReadOnly(true);
    list_->setModel(log_);
    browse_->setFixedWidth(28);
    // Enter in the path box must not start a run.
    for (QPushButton* button : {browse_, close_, restore_}) button->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(line_numbers_, 0, 0, 1, 3);
    grid->addWidget(local_variables_, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Input Class file:"), this), 2, 0);
    grid->addWidget(input_, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Disassembled output file:"), this), 3, 0);
    grid->addWidget(output_, 3, 1);
    grid->addWidget(browse_, 3, 2);
    grid->addWidget(list_, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close_);
    buttons->addWidget(restore_);
    grid->addLayout(buttons, 5, 0, 1, 3);
    setFixedSize(560, 360);

    line_numbers_->setChecked(true);
    local_variables_->setChecked(true);
    // Without a class there is nothing to restore: no paths, no run.
    const CClassFile* klass = context_.document.Class();
    const bool has_class = klass && !klass->FileName().empty();
    if (has_class) {
        input_->setText(ToQString(DisplayPath(klass->FileName())));
        suggested_output_ = context_.workspace ? context_.workspace->CurrentListingPath().value_or("")
                                               : DisassemblyPathFor(klass->FileName()).value_or("");
        output_->setText(ToQString(DisplayPath(suggested_output_)));
    }
    browse_->setEnabled(has_class);
    restore_->setEnabled(has_class);

    connect(browse_, &QPushButton::clicked, this, &CDlgRestoreDebugInfo::ChooseOutputFile);
    connect(restore_, &QPushButton::clicked, this, &CDlgRestoreDebugInfo::StartRun);
    connect(close_, &QPushButton::clicked, this, &CDlgRestoreDebugInfo::reject);
    // One scroll for all the lines that arrived together, not one per line.
    connect(log_, &LogListModel::lineAdded, this, [this] {
        if (scroll_pending_) return;
        scroll_pending_ = true;
        QTimer::singleShot(0, this, [this] {
            scroll_pending_ = false;
            list_->ScrollToTopRow(log_->rowCount() - 1);
        });
    });
}

CDlgRestoreDebugInfo::~CDlgRestoreDebugInfo() {
    if (worker_) worker_->wait();
}

void CDlgRestoreDebugInfo::WarnStillActive() {
    context_.interaction->ShowMessage(owner(), u"Info", u"Restore Debug Info operation is still active, please wait.",
                                      MessageIcon::kWarning, MessageButtons::kOk);
}

void CDlgRestoreDebugInfo::reject() {
    if (Running()) {
        WarnStillActive();
        return;
    }
    QDialog::reject();
}

void CDlgRestoreDebugInfo::ChooseOutputFile() {
    FileDialogOptions options;
    options.filters = {{u"Vellmora disassembly files", u"*.vel"}, {u"All files", u"*.*"}};
    options.confirm_overwrite = true;
    const std::u16string current = ToU16(output_->text());
    options.initial_name = current.empty() ? std::filesystem::path(ToU16(input_->text())).parent_path().u16string()
                                           : current;
    if (auto chosen = context_.interaction->ChooseSaveFile(owner(), options)) output_->setText(ToQString(*chosen));
}

void CDlgRestoreDebugInfo::StartRun() {
    if (Running()) {
        WarnStillActive();
        return;
    }
    CClassFile* klass = context_.document.Class();
    if (!klass) return;
    log_->Clear();
    // Everything the run needs is read from the window here, on this thread.
    // The suggested name keeps the class file's own bytes, which the field may not show as they are.
    const std::u16string output = ToU16(output_->text());
    const RestoreChoice choice{output == DisplayPath(suggested_output_) ? suggested_output_ : PathFromText(output),
                               line_numbers_->isChecked(), local_variables_->isChecked()};
    if (auto question = OverwriteQuestion(*klass, choice.line_numbers, choice.local_variables)) {
        if (context_.interaction->ShowMessage(owner(), kOverwriteQuestionTitle, *question, MessageIcon::kQuestion,
                                              MessageButtons::kYesNo) != MessageAnswer::kYes) {
            return;
        }
    }
    if (!context_.logger) {
        context_.interaction->ShowMessage(owner(), u"Error", u"Logging interface problem.", MessageIcon::kError,
                                          MessageButtons::kOk);
        return;
    }
    // The run works on a copy made from the class's bytes: the class the pages show stays as it
    // is until the run's result replaces it, on this thread, in RunEnded.
    std::optional<std::vector<std::uint8_t>> bytes = klass->Serialize();
    if (!bytes) {
        context_.interaction->ShowMessage(owner(), u"Error", CommandFailedText(RestoreDebugInfoName()),
                                          MessageIcon::kError, MessageButtons::kOk);
        return;
    }
    restored_.reset();
    worker_ = QThread::create([this, bytes = std::move(*bytes), file_name = klass->FileName(), choice,
                               objects = context_.logger.get(), messages = &logger_] {
        restored_ = RunRestoreOnCopy(bytes, file_name, choice, objects, messages).bytes;
    });
    // Queued to this thread, behind every line the run logged.
    connect(worker_, &QThread::finished, this, &CDlgRestoreDebugInfo::RunEnded, Qt::QueuedConnection);
    emit runStarted();
    worker_->start();
}

void CDlgRestoreDebugInfo::RunEnded() {
    worker_->wait();  // it has finished: this only collects it
    delete worker_;
    worker_ = nullptr;
    // A run that succeeded becomes one command; one that failed leaves the class as it was.
    if (restored_ && context_.document.Class()) {
        ApplyCommand(context_, owner(), RestoreDebugInfoName(),
                     [&bytes = *restored_](CClassFile& klass) { return LoadRestoredBytes(klass, bytes); });
    }
    restored_.reset();
    emit runFinished();
}

}  // namespace vel
