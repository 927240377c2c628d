/*
 * Searches the classes of the open workspace from a form and lists the hits in a table.
 * StartSearch compiles the form into a query and hands it to a worker thread; SearchEnded, back on
 * the window's thread, moves the result into hits_, which the table reads directly. While a worker
 * runs, the two threads share only progress_, through which the window asks for a stop and a timer
 * reads the counts, and result_, which the window leaves alone until the worker has finished.
 */
#include "ui/main/workspace_search_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>

#include "app/workspace.h"
#include "ui/common/keys.h"
#include "ui/common/qt_text.h"
#include "ui/common/text_table.h"

namespace vel {
namespace {

using Kind = ClassSearchQuery::Kind;
using Access = ClassSearchQuery::Access;

// The kinds in the order the box offers them.
constexpr Kind kKinds[] = {Kind::kText, Kind::kNumber, Kind::kClass, Kind::kField, Kind::kMethod};
// Same order as the rows of the access box, since Query and SetQuery convert between row and value
// by position. Row 2, "Writes", is Access::kWrites.
constexpr Access kAccesses[] = {Access::kAny, Access::kReads, Access::kWrites};

// Same order as the column titles given to the table model.
enum Column { kClassColumn, kMemberColumn, kOffsetColumn, kTextColumn };

// How often the progress bar follows the search.
constexpr int kProgressIntervalMs = 100;

}  // namespace

WorkspaceSearchWindow::WorkspaceSearchWindow(AppContext& context, QWidget* parent)
    : QDialog(parent),
      context_(context),
      kind_(new QComboBox(this)),
      text_(new QLineEdit(this)),
      owner_(new QLineEdit(this)),
      name_(new QLineEdit(this)),
      descriptor_(new QLineEdit(this)),
      case_sensitive_(new QCheckBox(QStringLiteral("Match case"), this)),
      regex_(new QCheckBox(QStringLiteral("Regular expression"), this)),
      access_(new QComboBox(this)),
      search_(new QPushButton(QStringLiteral("Search"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      progress_bar_(new QProgressBar(this)),
      status_(new QLabel(this)),
      progress_timer_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Search Workspace"));
    // The rows follow kKinds one for one: row 3, "Uses of a field", is kKinds[3], Kind::kField. A
    // new kind needs an entry at the same place in both.
    kind_->addItems({QStringLiteral("Text (Utf8 and String constants)"), QStringLiteral("Number"),
                     QStringLiteral("Uses of a class"), QStringLiteral("Uses of a field"),
                     QStringLiteral("Calls of a method")});
    access_->addItems({QStringLiteral("Reads and writes"), QStringLiteral("Reads"), QStringLiteral("Writes")});
    owner_->setPlaceholderText(QStringLiteral("java/lang/String"));
    name_->setPlaceholderText(QStringLiteral("isEmpty"));
    descriptor_->setPlaceholderText(QStringLiteral("(Ljava/lang/CharSequence;)Z  (empty: any)"));
    cancel_->setEnabled(false);
    search_->setDefault(true);
    cancel_->setAutoDefault(false);

    // The model keeps no rows of its own but asks these callbacks, which read hits_. Whatever
    // changes hits_ must therefore call Reset on the model afterwards.
    model_ = new TextTableModel(
        {QStringLiteral("Class"), QStringLiteral("Member"), QStringLiteral("Offset"), QStringLiteral("Text")},
        [this] { return static_cast<int>(hits_.size()); },
        [this](int row, int column) -> std::u16string_view {
            const WorkspaceSearchHit& found = hits_[static_cast<std::size_t>(row)];
            switch (column) {
                case kClassColumn: return found.class_name;
                case kMemberColumn: return found.hit.member;
                case kOffsetColumn:
                    // The callback returns a view, so the number's text is kept in cell_ to
                    // outlive the call; the next offset asked for overwrites it. A hit without an
                    // offset gives an empty cell, while offset 0 is shown as "0".
                    cell_ = found.hit.offset ? ToU16(QString::number(*found.hit.offset)) : std::u16string();
                    return cell_;
                default: return found.hit.text;
            }
        },
        this);
    table_ = new TextTableView(this);
    table_->setModel(model_);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Search for:"), kind_);
    form->addRow(QStringLiteral("Text or number:"), text_);
    auto* options = new QHBoxLayout;
    options->addWidget(case_sensitive_);
    options->addWidget(regex_);
    options->addStretch();
    form->addRow(QString(), options);
    form->addRow(QStringLiteral("Class:"), owner_);
    form->addRow(QStringLiteral("Name:"), name_);
    form->addRow(QStringLiteral("Descriptor:"), descriptor_);
    form->addRow(QStringLiteral("Field access:"), access_);
    auto* run = new QHBoxLayout;
    run->addWidget(progress_bar_, 1);
    run->addWidget(search_);
    run->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(run);
    layout->addWidget(status_);
    layout->addWidget(table_, 1);
    resize(980, 620);

    connect(kind_, &QComboBox::currentIndexChanged, this, &WorkspaceSearchWindow::KindChanged);
    connect(search_, &QPushButton::clicked, this, &WorkspaceSearchWindow::StartSearch);
    connect(cancel_, &QPushButton::clicked, this, &WorkspaceSearchWindow::CancelSearch);
    connect(table_, &TextTableView::doubleClickReported, this, [this](int row) {
        if (row >= 0 && static_cast<std::size_t>(row) < hits_.size()) emit hitChosen(row);
    });
    progress_timer_->setInterval(kProgressIntervalMs);
    connect(progress_timer_, &QTimer::timeout, this, &WorkspaceSearchWindow::ShowProgress);
    // The box took its first row while it was being filled, before the signal was connected, so
    // the fields are set up by hand once.
    KindChanged();
}

// The worker writes result_ and uses *progress_, both members of this window, so they must not be
// destroyed before it ends. Setting the flag first keeps the wait short.
WorkspaceSearchWindow::~WorkspaceSearchWindow() {
    if (!worker_) return;
    progress_->cancel = true;
    worker_->wait();
}

ClassSearchQuery WorkspaceSearchWindow::Query() const {
    ClassSearchQuery query;
    // A box with no current row reports -1, which the clamp turns into row 0, so the index always
    // falls inside the array.
    query.kind = kKinds[std::clamp(kind_->currentIndex(), 0, static_cast<int>(std::size(kKinds)) - 1)];
    query.text = ToU16(text_->text());
    query.case_sensitive = case_sensitive_->isChecked();
    query.regex = regex_->isChecked();
    // For uses of a class the name is typed in the "Text or number" box, because the "Class" box
    // is open only for fields and methods.
    query.owner = ToU16(query.kind == Kind::kClass ? text_->text() : owner_->text());
    query.name = ToU16(name_->text());
    query.descriptor = ToU16(descriptor_->text());
    query.access = kAccesses[std::clamp(access_->currentIndex(), 0, static_cast<int>(std::size(kAccesses)) - 1)];
    return query;
}

// The reverse of Query: each value's position in its array is the row to select, so Kind::kMethod
// selects row 4. A class name goes back into the text box and the owner box is emptied.
void WorkspaceSearchWindow::SetQuery(const ClassSearchQuery& query) {
    kind_->setCurrentIndex(static_cast<int>(std::find(std::begin(kKinds), std::end(kKinds), query.kind) - kKinds));
    text_->setText(ToQString(query.kind == Kind::kClass ? query.owner : query.text));
    case_sensitive_->setChecked(query.case_sensitive);
    regex_->setChecked(query.regex);
    owner_->setText(ToQString(query.kind == Kind::kClass ? std::u16string() : query.owner));
    name_->setText(ToQString(query.name));
    descriptor_->setText(ToQString(query.descriptor));
    access_->setCurrentIndex(static_cast<int>(std::find(std::begin(kAccesses), std::end(kAccesses), query.access) - kAccesses));
}

// Only the fields the kind reads can be typed in.
void WorkspaceSearchWindow::KindChanged() {
    const Kind kind = Query().kind;
    const bool member = kind == Kind::kField || kind == Kind::kMethod;
    text_->setEnabled(!member);
    case_sensitive_->setEnabled(kind == Kind::kText);
    regex_->setEnabled(kind == Kind::kText);
    owner_->setEnabled(member);
    name_->setEnabled(member);
    descriptor_->setEnabled(member);
    access_->setEnabled(kind == Kind::kField);
}

void WorkspaceSearchWindow::StartSearch() {
    // One search at a time: worker_ stays set until SearchEnded has run.
    if (worker_ || !context_.workspace) return;
    std::u16string reason;
    // Compiled before anything is cleared, so a query that is refused leaves the previous hits on
    // show.
    std::optional<CompiledClassSearch> search = CompiledClassSearch::Compile(Query(), &reason);
    if (!search) {
        context_.interaction->ShowMessage(owner(), u"Search Workspace", reason + u".", MessageIcon::kWarning,
                                          MessageButtons::kOk);
        return;
    }
    // The worker reads a copy of the archive and of the unsaved classes, never the documents.
    progress_ = std::make_unique<WorkspaceSearchProgress>();
    result_.reset();
    hits_.clear();
    model_->Reset();
    // The captures are evaluated here, on the window's thread, so the source is taken before the
    // worker starts. The worker gets a bare pointer to the progress, so progress_ must not be
    // replaced while it runs.
    worker_ = QThread::create([this, source = TakeSearchSource(*context_.workspace), search = std::move(*search),
                               progress = progress_.get()] {
        // hardware_concurrency may return 0 when the count is unknown; the search then gets 1
        // thread.
        result_ = SearchWorkspace(source, search, *progress, std::max(1u, std::thread::hardware_concurrency()));
    });
    // Queued so that SearchEnded runs on the window's thread, where widgets may be touched.
    connect(worker_, &QThread::finished, this, &WorkspaceSearchWindow::SearchEnded, Qt::QueuedConnection);
    search_->setEnabled(false);
    cancel_->setEnabled(true);
    status_->setText(QStringLiteral("Searching..."));
    progress_bar_->setValue(0);
    progress_timer_->start();
    worker_->start();
}

void WorkspaceSearchWindow::CancelSearch() {
    // Only raises the flag; the buttons change back in SearchEnded, once the worker has stopped.
    // progress_ is kept after a run, so a late call marks a finished search and the next one
    // starts with a new object.
    if (progress_) progress_->cancel = true;
}

void WorkspaceSearchWindow::ShowProgress() {
    if (!progress_) return;
    // A maximum of 0 would turn the bar into a busy indicator, so a total of 0 is shown as 0 of 1.
    progress_bar_->setMaximum(static_cast<int>(std::max<std::size_t>(progress_->total, 1)));
    progress_bar_->setValue(static_cast<int>(progress_->done.load()));
}

void WorkspaceSearchWindow::SearchEnded() {
    worker_->wait();  // it has finished: this only collects it
    delete worker_;
    worker_ = nullptr;
    progress_timer_->stop();
    // The last timer tick may be older than the final counts, so the bar is brought up to date
    // once more.
    ShowProgress();
    search_->setEnabled(true);
    cancel_->setEnabled(false);
    if (result_) {
        hits_ = std::move(result_->hits);
        // Reads, for example, "3 found in 40 of 52 classes (cancelled)". When classes could not be
        // read, their number is added with the first failure only.
        QString status = QStringLiteral("%1 found in %2 of %3 classes")
                             .arg(hits_.size())
                             .arg(progress_->done.load())
                             .arg(progress_->total.load());
        if (result_->cancelled) status += QStringLiteral(" (cancelled)");
        if (!result_->failures.empty()) {
            status += QStringLiteral("; %1 could not be read: %2")
                          .arg(result_->failures.size())
                          .arg(ToQString(result_->failures.front()));
        }
        status_->setText(status);
    }
    result_.reset();
    model_->Reset();
    table_->FitColumns();
    // Long class and member names must leave the offset and the line in sight.
    for (int column : {kClassColumn, kMemberColumn}) {
        // Caps both columns at three tenths of the window: at a width of 980 that is 294, so a
        // column of 500 shrinks to 294 and one of 120 stays.
        table_->setColumnWidth(column, std::min(table_->columnWidth(column), width() * 3 / 10));
    }
    // Sent last, when the hits are in the table and worker_ is null, so a receiver can read them
    // or start another search.
    emit searchFinished();
}

// Closing does not wait for the worker; SearchEnded still runs later if the window object lives
// on.
void WorkspaceSearchWindow::reject() {
    CancelSearch();
    QDialog::reject();
}

void WorkspaceSearchWindow::keyPressEvent(QKeyEvent* event) {
    if (table_->hasFocus() && IsEnterKey(*event)) {
        if (int row = table_->SelectedRow(); row >= 0) emit hitChosen(row);
        // Enter in the table ends here even with no row selected; passed on, it would press
        // Search, the default button.
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace vel
