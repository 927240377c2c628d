/*
 * Runs a user's Python script over Utf8 constants of the open class and stores the results in its
 * constant pool. One dialog handles a single constant; the other handles the ticked rows of a
 * list, one script run after another, and hands the collected results to a preview that stores
 * them as one command. A run reports back through a callback: the controls are locked from its
 * start until then, and RunResult turns the outcome into a new constant or null. Nothing in the
 * pool changes before the user has agreed, either to a question or in the preview.
 */
#include "ui/main/decrypt_dialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTableView>

#include <algorithm>

#include "app/apply_command.h"
#include "app/command_names.h"
#include "model/constant_pool.h"
#include "python/script_runner.h"
#include "text/constant_text.h"
#include "text/escaped_text.h"
#include "ui/common/font.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/main/script_progress.h"

namespace vel {
namespace {

// The 104 in both LayOut methods and in the column widths is this width plus three gaps: left
// margin, space between the columns and right margin, 92 + 3 * 4. Change them together.
constexpr int kButtonWidth = 92;
constexpr int kGap = 4;
constexpr char16_t kMultiFallback[] = u"#VEL#: memory allocation error";

QString ResultText(const CONSTANT_Utf8_info& entry) { return ToQString(EscapedUtf8Text(entry.String())); }

// The folder the script choosers start in: the program's example scripts.
std::u16string ScriptsFolder(const AppContext& context) { return context.programDirectory + u"scripts/"; }

// How the messages name a script file: by its file name.
std::u16string ScriptName(const std::u16string& path) { return ToU16(QFileInfo(ToQString(path)).fileName()); }

// The new constant of a run, or none: a run the user cancelled is not reported; one stopped at
// its time limit says so; any other failure shows Python's error.
std::unique_ptr<CONSTANT_Utf8_info> RunResult(AppContext& context, OwnerWindow owner, std::u16string_view script_name,
                                              const ScriptOutcome& outcome, ScriptRun::Stop stop,
                                              std::chrono::milliseconds time_limit) {
    // Both tests ask for missing output first, so a script that delivered its result before the
    // stop took effect still counts as a success.
    if (!outcome.output && stop == ScriptRun::Stop::kCancelled) return nullptr;
    if (!outcome.output && stop == ScriptRun::Stop::kTimedOut) {
        context.interaction->ShowMessage(owner, u"Python error",
                                         u"The script " + std::u16string(script_name) + u" ran longer than " +
                                             TimeLimitText(time_limit) + u" and was stopped.",
                                         MessageIcon::kError, MessageButtons::kOk);
        return nullptr;
    }
    return DecryptedEntry(outcome, *context.interaction, context.logger.get(), owner, script_name);
}

// The rows of the lists: the constant's row text without index prefix and kind label.
std::optional<std::u16string> RowText(const ConstantPool& pool, std::uint16_t index) {
    std::u16string row;
    if (!ConstantRowText(pool, row, std::nullopt, ConstantAt(pool, index), {})) return std::nullopt;
    return row;
}

// Lays the buttons out in the right-hand column: `top` from the top down, `bottom` from the
// bottom up, each keeping its own height. A control whose text needs more than the column's width
// ("Script loaded" in a large font) grows to the left rather than being cut.
void LayOutButtonColumn(QWidget& window, const std::vector<QWidget*>& top, const std::vector<QWidget*>& bottom,
                        int top_y) {
    // The right edge is fixed and the width grows leftwards: in a window 650 wide, a button of 92
    // starts at 650 - 4 - 92 = 554.
    const auto place = [&window](QWidget* widget, int y) {
        const int width = std::max(kButtonWidth, widget->sizeHint().width());
        widget->setGeometry(window.width() - kGap - width, y, width, widget->sizeHint().height());
    };
    int y = top_y;
    for (QWidget* widget : top) {
        place(widget, y);
        y += widget->height() + kGap;
    }
    // Here y is the lower limit for the next widget, so the height comes off before placing and
    // the gap after it. The first widget of `bottom` therefore ends up lowest.
    y = window.height() - kGap;
    for (QWidget* widget : bottom) {
        y -= widget->sizeHint().height();
        place(widget, y);
        y -= kGap;
    }
}

// The slot that holds `entry`; 0 when none of the pool's does.
std::uint16_t SlotOf(const ConstantPool& pool, const cp_info& entry) {
    // The counter is wider than the slot number on purpose: a 16-bit one would wrap from 0xFFFF to
    // 0 and never end on a pool of more than 65535 slots. Slot 0 is skipped, which leaves 0 free
    // to mean "not found".
    for (std::size_t index = 1; index < pool.size() && index <= 0xFFFF; ++index) {
        // Compares addresses, not contents, so that of two constants with the same text the right
        // slot is found.
        if (pool[index].get() == &entry) return static_cast<std::uint16_t>(index);
    }
    return 0;
}

}  // namespace

// --- The single decrypter -----------------------------------------------------------------------

CDlgPythonStringDecrypt::CDlgPythonStringDecrypt(AppContext& context, CONSTANT_Utf8_info& target, QWidget* parent)
    : QDialog(parent),
      context_(context),
      target_(target),
      index_(context.document.Class() ? SlotOf(context.document.Class()->Pool(), target) : 0),
      script_(new QPlainTextEdit(this)),
      input_(new QLineEdit(this)),
      preview_(new QLineEdit(this)),
      load_(new QPushButton(QStringLiteral("Load Script"), this)),
      save_script_(new QPushButton(QStringLiteral("Save Script"), this)),
      decrypt_(new QPushButton(QStringLiteral("Decrypt"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      save_(new QPushButton(QStringLiteral("Save"), this)),
      progress_(new ScriptProgress(this)) {
    setWindowTitle(QStringLiteral("Python string decrypter"));
    setObjectName(QStringLiteral("single"));
    // These labels have no members: LayOut picks them out by their order among the dialog's direct
    // children. Creating them in another order, or another label before them, would put the
    // captions over the wrong boxes.
    new QLabel(QStringLiteral("Python script:"), this);
    new QLabel(QStringLiteral("Input buffer:"), this);
    new QLabel(QStringLiteral("Preview:"), this);
    script_->setLineWrapMode(QPlainTextEdit::NoWrap);
    script_->setFont(FontFromSpec(context_.settings.font()));
    script_->setPlainText(QStringLiteral("# 'inBuf' argument is input buffer represented as tuple\n"
                                         "# function should return list object\n"
                                         "def vm_decryptUTF8(inBuf):\n"));
    input_->setReadOnly(true);
    preview_->setReadOnly(true);
    // The box shows the escaped text for reading only; the script is given the constant's raw
    // bytes, not this string.
    input_->setText(ResultText(target_));
    // Enter belongs to the script: no button is pressed by it.
    for (QPushButton* button : {load_, save_script_, decrypt_, cancel_, save_}) button->setAutoDefault(false);
    setMinimumSize(650, 440);
    resize(650, 440);

    connect(load_, &QPushButton::clicked, this, &CDlgPythonStringDecrypt::LoadScript);
    connect(save_script_, &QPushButton::clicked, this, &CDlgPythonStringDecrypt::SaveScript);
    connect(decrypt_, &QPushButton::clicked, this, &CDlgPythonStringDecrypt::Decrypt);
    connect(cancel_, &QPushButton::clicked, this, &CDlgPythonStringDecrypt::reject);
    connect(save_, &QPushButton::clicked, this, &CDlgPythonStringDecrypt::Save);
}

void CDlgPythonStringDecrypt::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

// Places the left column from the bottom up, because the lower boxes have fixed heights and the
// script editor gets whatever remains. It is also called when a run starts or ends, since the
// progress line then changes the free space without any resize event.
void CDlgPythonStringDecrypt::LayOut() {
    // Direct children only, so that a label nested inside another child widget cannot shift the
    // three positions below.
    const auto labels = findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    QLabel* script_label = labels.value(0);
    QLabel* input_label = labels.value(1);
    QLabel* preview_label = labels.value(2);
    // At the minimum width of 650 the column is 546 wide and ends at 4 + 546 = 550, one gap before
    // the buttons at 554.
    const int left_width = width() - 104;
    const int edit_height = preview_->sizeHint().height();
    const int label_height = preview_label->sizeHint().height();
    int y = height() - kGap;
    // The progress line, while a run goes on, takes the bottom of the left column.
    if (progress_->isVisible()) {
        y -= progress_->sizeHint().height();
        progress_->setGeometry(kGap, y, left_width, progress_->sizeHint().height());
        y -= kGap;
    }
    y -= edit_height;
    preview_->setGeometry(kGap, y, left_width, edit_height);
    y -= kGap + label_height;
    preview_label->setGeometry(kGap, y, left_width, label_height);
    y -= kGap + edit_height;
    input_->setGeometry(kGap, y, left_width, edit_height);
    y -= kGap + label_height;
    input_label->setGeometry(kGap, y, left_width, label_height);
    script_label->setGeometry(kGap, kGap, left_width, label_height);
    const int script_top = kGap + label_height + kGap;
    // At this point y is the top of the input caption, so the editor ends one gap above it; the
    // limit of 0 keeps the height from going negative.
    script_->setGeometry(kGap, script_top, left_width, std::max(0, y - kGap - script_top));
    LayOutButtonColumn(*this, {load_, save_script_, decrypt_}, {save_, cancel_}, script_top);
}

// Esc and the window's close button arrive here too. During a run they only ask the script to
// stop; the window stays open until the run's callback has come back, because that callback works
// on this dialog.
void CDlgPythonStringDecrypt::reject() {
    if (progress_->Running()) {
        progress_->Cancel();
        return;
    }
    QDialog::reject();
}

// Locks or frees the dialog around a run. LayOut comes last because it asks whether the progress
// line is visible, and the focus moves after the buttons are disabled, so that the keyboard ends
// up on the one button that can stop the run.
void CDlgPythonStringDecrypt::SetRunning(bool running) {
    script_->setReadOnly(running);
    for (QPushButton* button : {load_, save_script_, decrypt_, cancel_, save_}) button->setEnabled(!running);
    progress_->setVisible(running);
    if (running) progress_->cancelButton().setFocus();
    LayOut();
}

// Shared by Decrypt and Save, which differ only in what `then` does with the result. `then` gets
// null when the run gave no constant. With an empty script or no Python bridge it is called at
// once, without a message and without locking the dialog.
void CDlgPythonStringDecrypt::RunScript(QPushButton* started_by,
                                        std::function<void(std::unique_ptr<CONSTANT_Utf8_info>)> then) {
    std::string script = script_->toPlainText().toStdString();
    const auto& bridge = context_.settings.python().entry_points();
    if (script.empty() || !bridge) {
        then(nullptr);
        return;
    }
    SetRunning(true);
    progress_->Start(*bridge, std::move(script), target_.Bytes(), time_limit_, QStringLiteral("Running the script..."),
                     0, 1, [this, then = std::move(then), started_by](const ScriptOutcome& outcome, ScriptRun::Stop stop) {
                         // The order matters: the controls come back before RunResult may open a
                         // message over the window, and `then` runs last because it may close the
                         // dialog.
                         SetRunning(false);
                         started_by->setFocus();  // the button was disabled while the run went on
                         then(RunResult(context_, owner(), script_name_, outcome, stop, time_limit_));
                     });
}

void CDlgPythonStringDecrypt::Decrypt() {
    RunScript(decrypt_, [this](std::unique_ptr<CONSTANT_Utf8_info> result) {
        // A failed run overwrites the preview too, so that an older result is not taken for the
        // current script's.
        preview_->setText(result ? ResultText(*result) : QStringLiteral("#VEL#: error"));
    });
}

// Runs the script afresh instead of taking the preview's text, so what is stored comes from the
// script as it now stands, and pressing Decrypt first is not required.
void CDlgPythonStringDecrypt::Save() {
    RunScript(save_, [this](std::unique_ptr<CONSTANT_Utf8_info> result) { SaveResult(std::move(result)); });
}

// Checks, asks and then stores. Nothing happens for a null result, which follows a failed or
// cancelled run, without an open class, or when the target was not found in the pool as the dialog
// opened (index_ is 0).
void CDlgPythonStringDecrypt::SaveResult(std::unique_ptr<CONSTANT_Utf8_info> result) {
    if (!result || !context_.document.Class() || index_ == 0) return;
    // Checked before the question, so that the user is not asked to confirm a result that would
    // then be refused.
    if (std::optional<std::u16string> refusal = UnstorableDecryption(*result)) {
        context_.interaction->ShowMessage(owner(), u"Error", *refusal, MessageIcon::kError, MessageButtons::kOk);
        return;
    }
    const std::u16string question = u"Input string:\n\"" + EscapedUtf8Text(target_.String()) +
                                    u"\"\n\nwill be decrypted to:\n\"" + EscapedUtf8Text(result->String()) +
                                    u"\"\n\nDo you want to continue ?";
    if (context_.interaction->ShowMessage(owner(), u"Python decrypter", question, MessageIcon::kQuestion,
                                          MessageButtons::kYesNo) != MessageAnswer::kYes) {
        return;
    }
    // A failed command may have reloaded the class, and with it the constant this window shows.
    const std::uint16_t index = index_;
    const EditResult stored = ApplyCommand(context_, owner(), DecryptStringsName({&index, 1}),
                                           [&result, index](CClassFile& klass) { return ReplaceUtf8Bytes(klass, index, *result); });
    // The window closes after a failure as well, since target_ may no longer be the constant in
    // the pool. The caller sees 0 for a failed command and 1 for any other result.
    done(stored == EditResult::kFailed ? 0 : 1);
}

// When no file comes back, the editor keeps its present script.
void CDlgPythonStringDecrypt::LoadScript() {
    auto file = LoadScriptFile(*context_.interaction, context_.logger.get(), owner(), ScriptsFolder(context_));
    if (!file) return;
    const QString script = QString::fromUtf8(file->text.data(), static_cast<qsizetype>(file->text.size()));
    // A round trip finds bytes that are not UTF-8: fromUtf8 turns a lone 0xE9 into U+FFFD, which
    // encodes back as the three bytes EF BF BD, so the two sides differ. SaveScript asks before
    // writing such a text.
    loaded_undecodable_ = script.toUtf8() != QByteArray::fromStdString(file->text);
    script_->setPlainText(script);
    script_name_ = ScriptName(file->path);
}

void CDlgPythonStringDecrypt::SaveScript() {
    FileDialogOptions options;
    options.filters = {{u"Python .py files", u"*.py"}, {u"All files", u"*.*"}};
    options.default_extension = u"py";
    options.confirm_overwrite = true;
    auto path = context_.interaction->ChooseSaveFile(owner(), options);
    if (!path) return;
    if (loaded_undecodable_ &&
        context_.interaction->ShowMessage(
            owner(), u"Save Script",
            u"The script was loaded from a file that is not UTF-8 text. Its undecodable bytes are shown as "
            u"\uFFFD and would be saved as that character.\n\nDo you want to save it ?",
            MessageIcon::kWarning, MessageButtons::kYesNo) != MessageAnswer::kYes) {
        return;
    }
    const QByteArray bytes = script_->toPlainText().toUtf8();
    QFile file(ToQString(*path));
    // Truncate empties an existing file as it is opened, which is why the question about
    // undecodable bytes has to be settled before this line.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        context_.interaction->ShowMessage(owner(), u"Error", u"Can't create output file.", MessageIcon::kError,
                                          MessageButtons::kOk);
        return;
    }
    // QFile buffers its writes, so a full disk may show only in the flush; both have to succeed
    // before the file counts as saved.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        context_.interaction->ShowMessage(owner(), u"Error", u"Problem during saving script.", MessageIcon::kError,
                                          MessageButtons::kOk);
        return;
    }
    // Set only after a successful save; later error messages name the script by it.
    script_name_ = ScriptName(*path);
}

// --- The rows of the multi decrypter --------------------------------------------------------------

std::vector<std::uint16_t> Utf8RowIndexes(const ConstantPool& pool) {
    std::vector<std::uint16_t> indexes;
    std::u16string row;
    // Walks upwards, so the result is sorted by slot number, which the binary search in RowOf
    // depends on.
    for (std::size_t index = 1; index < pool.size() && index <= 0xFFFF; ++index) {
        const CONSTANT_Utf8_info* entry = Utf8At(pool, index);
        // An entry whose row text cannot be made gets no row at all, so it cannot be ticked or
        // decrypted in the list.
        if (entry && ConstantRowText(pool, row, std::nullopt, entry, {})) {
            indexes.push_back(static_cast<std::uint16_t>(index));
        }
    }
    return indexes;
}

// indexes_, checked_ and outputs_ run in parallel, with the row number as their common subscript.
// The sizes are read from the member because the parameter has been moved from by then, so
// indexes_ has to be declared before the other two.
DecryptRowsModel::DecryptRowsModel(const ConstantPool& pool, std::vector<std::uint16_t> indexes, bool checkable,
                                   QObject* parent)
    : QAbstractTableModel(parent),
      pool_(pool),
      indexes_(std::move(indexes)),
      checked_(indexes_.size(), 0),
      outputs_(indexes_.size()),
      checkable_(checkable) {}

// The rows of a table have no children, so a valid parent gets 0.
int DecryptRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(indexes_.size());
}

int DecryptRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

// The input text is made from the pool whenever a view or the filter asks for it; only ticks and
// outputs are kept per row.
QVariant DecryptRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    // The preview's model is not checkable and falls through to an empty value here, so its rows
    // get no check box.
    if (role == Qt::CheckStateRole && checkable_ && index.column() == 0) {
        return checked_[row] ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::TextAlignmentRole && index.column() == 0) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case 0: return QString::number(indexes_[row]);
        case 1: return ToQString(RowText(pool_, indexes_[row]).value_or(kMultiFallback));
        default: return outputs_[row];
    }
}

bool DecryptRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkable_ || role != Qt::CheckStateRole || !index.isValid() || index.column() != 0) return false;
    // Goes through SetChecked, which also sends the change signal a model owes its views.
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags DecryptRowsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (checkable_ && index.column() == 0) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant DecryptRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case 0: return QStringLiteral("Index");
        case 1: return QStringLiteral("Input string");
        default: return QStringLiteral("Output string");
    }
}

// Returns slot numbers in row order, hence ascending, and includes ticked rows that the filter
// currently hides.
std::vector<std::uint16_t> DecryptRowsModel::CheckedIndexes() const {
    std::vector<std::uint16_t> checked;
    for (std::size_t row = 0; row < indexes_.size(); ++row) {
        if (checked_[row]) checked.push_back(indexes_[row]);
    }
    return checked;
}

void DecryptRowsModel::SetChecked(int row, bool checked) { SetChecked(std::vector<int>{row}, checked); }

// Sends one signal for the whole change instead of one for every row: rows 2, 7 and 4 give a
// single range from 2 to 7. Rows outside the table are skipped.
void DecryptRowsModel::SetChecked(const std::vector<int>& rows, bool checked) {
    // These starting values form an empty range: with 10 rows they are 10 and -1, so the signal is
    // left out when no valid row came in.
    int first = rowCount(), last = -1;
    for (int row : rows) {
        if (row < 0 || row >= rowCount()) continue;
        checked_[static_cast<std::size_t>(row)] = checked;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last >= first) emit dataChanged(index(first, 0), index(last, 0), {Qt::CheckStateRole});
}

int DecryptRowsModel::RowOf(std::uint16_t index) const {
    // The rows are in index order.
    auto it = std::lower_bound(indexes_.begin(), indexes_.end(), index);
    // lower_bound gives the first slot not below the wanted one, so equality has to be tested:
    // among 3, 7 and 12, slot 7 is row 1, while 8 lands on 12 and yields -1.
    return it != indexes_.end() && *it == index ? static_cast<int>(it - indexes_.begin()) : -1;
}

void DecryptRowsModel::SetOutput(std::uint16_t index, QString text) {
    const int row = RowOf(index);
    if (row < 0) return;
    outputs_[static_cast<std::size_t>(row)] = std::move(text);
    // `this->` is needed because the parameter hides the model's index() method.
    const QModelIndex cell = this->index(row, 2);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

// --- The multi decrypter and its preview ----------------------------------------------------------

CDlgPythonMultiDecrypt::CDlgPythonMultiDecrypt(AppContext& context, QWidget* parent)
    : CDlgPythonMultiDecrypt(context,
                             context.document.Class() ? Utf8RowIndexes(context.document.Class()->Pool()) : std::vector<std::uint16_t>(),
                             false, parent) {}

// Builds both windows, the multi decrypter and its preview. The preview has no check boxes, and
// its script and selection controls are disabled.
CDlgPythonMultiDecrypt::CDlgPythonMultiDecrypt(AppContext& context, std::vector<std::uint16_t> indexes, bool preview,
                                               QWidget* parent)
    : QDialog(parent),
      context_(context),
      filter_(new QLineEdit(this)),
      list_(new QTableView(this)),
      rows_(nullptr),
      shown_(new QSortFilterProxyModel(this)),
      load_(new QPushButton(QStringLiteral("Load Script"), this)),
      decrypt_(new QPushButton(QStringLiteral("Decrypt"), this)),
      loaded_(new QCheckBox(QStringLiteral("Script loaded"), this)),
      select_all_(new QPushButton(QStringLiteral("Select all"), this)),
      select_none_(new QPushButton(QStringLiteral("Select none"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      save_(new QPushButton(QStringLiteral("Save"), this)),
      progress_(new ScriptProgress(this)) {
    // Static, so that the empty pool outlives the model it is handed to when no class is open.
    static const ConstantPool kNoPool;
    const ConstantPool& pool = context_.document.Class() ? context_.document.Class()->Pool() : kNoPool;
    rows_ = new DecryptRowsModel(pool, std::move(indexes), !preview, this);
    setWindowTitle(preview ? QStringLiteral("Python multi-decrypter preview")
                           : QStringLiteral("Python multi-string decrypter"));
    // The filter matches the index and both texts, in any case.
    shown_->setSourceModel(rows_);
    shown_->setFilterKeyColumn(-1);
    shown_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter_->setPlaceholderText(QStringLiteral("Filter"));
    filter_->setClearButtonEnabled(true);
    connect(filter_, &QLineEdit::textChanged, shown_, &QSortFilterProxyModel::setFilterFixedString);
    list_->setModel(shown_);
    list_->verticalHeader()->hide();
    // Uniform rows: the view never measures them one by one.
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    list_->setSortingEnabled(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setWordWrap(false);
    // The box only shows the state: clicks do not change it.
    loaded_->setAttribute(Qt::WA_TransparentForMouseEvents);
    loaded_->setFocusPolicy(Qt::NoFocus);
    for (QWidget* widget : std::initializer_list<QWidget*>{load_, decrypt_, loaded_, select_all_, select_none_}) {
        widget->setEnabled(!preview);
    }
    // Keeps Enter, typed in the filter box for example, from pressing one of the buttons.
    for (QPushButton* button : {load_, decrypt_, select_all_, select_none_, cancel_, save_}) {
        button->setAutoDefault(false);
    }
    setMinimumSize(725, 470);
    resize(725, 470);
    // The index column fits a check box and five digits; the texts share the rest, beside the
    // vertical scroll bar.
    const int index_width = list_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 36;
    const int scroll_bar = list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The list will be width() - 104 wide, which is 621 at the size just set; what the index
    // column, scroll bar and frame leave of that is halved. This has to follow resize, as width()
    // would otherwise give another size.
    const int column = (width() - 104 - index_width - scroll_bar - 2 * list_->frameWidth()) / 2;
    list_->setColumnWidth(0, index_width);
    list_->setColumnWidth(1, column);
    list_->setColumnWidth(2, column);

    connect(cancel_, &QPushButton::clicked, this, &CDlgPythonMultiDecrypt::reject);
    // The preview connects the Save button to its own slot. Without this return a click there
    // would run the slots of both classes.
    if (preview) return;
    connect(load_, &QPushButton::clicked, this, &CDlgPythonMultiDecrypt::LoadScript);
    connect(decrypt_, &QPushButton::clicked, this, &CDlgPythonMultiDecrypt::Decrypt);
    connect(select_all_, &QPushButton::clicked, this, [this] { SelectShown(true); });
    connect(select_none_, &QPushButton::clicked, this, [this] { SelectShown(false); });
    connect(save_, &QPushButton::clicked, this, &CDlgPythonMultiDecrypt::Save);
}

QAbstractItemModel& CDlgPythonMultiDecrypt::shownRows() { return *shown_; }

void CDlgPythonMultiDecrypt::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayOut();
}

// The filter takes the top, the progress line the bottom when it is visible, and the list all that
// is left between them.
void CDlgPythonMultiDecrypt::LayOut() {
    const int left_width = width() - 104;
    const int filter_height = filter_->sizeHint().height();
    filter_->setGeometry(kGap, kGap, left_width, filter_height);
    const int list_top = kGap + filter_height + kGap;
    int list_bottom = height() - kGap;
    // The progress line, while a run goes on, takes the bottom of the left column.
    if (progress_->isVisible()) {
        const int progress_height = progress_->sizeHint().height();
        progress_->setGeometry(kGap, list_bottom - progress_height, left_width, progress_height);
        list_bottom -= progress_height + kGap;
    }
    list_->setGeometry(kGap, list_top, left_width, std::max(0, list_bottom - list_top));
    LayOutButtonColumn(*this, {load_, decrypt_, loaded_, select_all_, select_none_}, {save_, cancel_}, kGap);
}

// As in the single decrypter, a running script is only asked to stop. Its callback then reaches
// RowDone as cancelled, which ends the whole run and not just the current row.
void CDlgPythonMultiDecrypt::reject() {
    if (progress_->Running()) {
        progress_->Cancel();
        return;
    }
    QDialog::reject();
}

// Both accept and reject end in done, so the loaded script is dropped however the window closes.
void CDlgPythonMultiDecrypt::done(int result) {
    script_.reset();
    QDialog::done(result);
}

void CDlgPythonMultiDecrypt::LoadScript() {
    auto file = LoadScriptFile(*context_.interaction, context_.logger.get(), owner(), ScriptsFolder(context_));
    // The earlier script goes even when no new file was chosen, unlike in the single decrypter;
    // the check box then shows that none is loaded.
    script_.reset();
    if (file) {
        script_ = std::move(file->text);
        script_name_ = ScriptName(file->path);
    }
    loaded_->setChecked(script_.has_value());
}

// Works on the rows the filter shows; ticks of the rows it hides stay as they are.
void CDlgPythonMultiDecrypt::SelectShown(bool checked) {
    std::vector<int> rows;
    // The filtered list numbers its rows anew: if it shows only rows 4 and 9 of the model, they
    // are 0 and 1 here and have to be mapped back. All rows are gathered before any tick changes,
    // so signals from the model cannot disturb the walk.
    for (int row = 0; row < shown_->rowCount(); ++row) rows.push_back(shown_->mapToSource(shown_->index(row, 0)).row());
    rows_->SetChecked(rows, checked);
}

// Tells the user itself when no script is loaded, so the callers simply return.
bool CDlgPythonMultiDecrypt::HasScript() {
    if (script_) return true;
    context_.interaction->ShowMessage(owner(), u"Error", u"Load python script first.", MessageIcon::kError,
                                      MessageButtons::kOk);
    return false;
}

void CDlgPythonMultiDecrypt::Decrypt() {
    // RunNext uses the class without testing for it, so both ways into a run have to check it
    // here.
    if (!HasScript() || !context_.document.Class()) return;
    StartRun(false);
}

// Runs the script again on the ticked rows; the outputs shown by an earlier Decrypt are not used.
void CDlgPythonMultiDecrypt::Save() {
    if (!HasScript() || !context_.document.Class()) return;
    StartRun(true);
}

// The list stays enabled during a run: the run works on pending_, copied at its start, so ticks
// changed meanwhile count only for the next one.
void CDlgPythonMultiDecrypt::SetRunning(bool running) {
    filter_->setEnabled(!running);
    for (QPushButton* button : {load_, decrypt_, select_all_, select_none_, cancel_, save_}) {
        button->setEnabled(!running);
    }
    progress_->setVisible(running);
    if (running) progress_->cancelButton().setFocus();
    LayOut();
}

// Resets the state that RunNext and RowDone share, before the first script starts. With no row
// ticked, the run ends at once as finished.
void CDlgPythonMultiDecrypt::StartRun(bool saving) {
    pending_ = rows_->CheckedIndexes();
    position_ = 0;
    saving_ = saving;
    collected_.clear();
    SetRunning(true);
    RunNext();
}

// Starts at most one script and returns; its callback goes to RowDone, which advances position_
// and calls this again. The loop itself only passes rows that start no script, and has to advance
// position_ for them.
void CDlgPythonMultiDecrypt::RunNext() {
    const ConstantPool& pool = context_.document.Class()->Pool();
    while (position_ < pending_.size()) {
        const std::uint16_t index = pending_[position_];
        const CONSTANT_Utf8_info* entry = Utf8At(pool, index);
        if (!entry) {
            ++position_;
            continue;
        }
        const auto& bridge = context_.settings.python().entry_points();
        if (!bridge) {  // nothing can run: every row fails
            ++position_;
            if (!GoOnAfterFailure()) return EndRun(false);
            continue;
        }
        const QString text = QStringLiteral("Constant %1").arg(index);
        // The script is not moved from, as the single decrypter does with its copy, because the
        // following rows need it too.
        progress_->Start(*bridge, *script_, entry->Bytes(), time_limit_, text, static_cast<int>(position_),
                         static_cast<int>(pending_.size()),
                         [this, index](const ScriptOutcome& outcome, ScriptRun::Stop stop) {
                             auto result = RunResult(context_, owner(), script_name_, outcome, stop, time_limit_);
                             // RunResult gives null for a cancelled run as well as for a failed
                             // one. The flag tells them apart, so that cancelling ends the run
                             // without the question whether to go on.
                             RowDone(index, std::move(result), !outcome.output && stop == ScriptRun::Stop::kCancelled);
                         });
        return;
    }
    EndRun(true);
}

// Takes one row's result and decides whether the run continues. If slots 5, 9 and 12 are ticked, 9
// fails and the user goes on, a saving run still finishes and its preview holds 5 and 12.
void CDlgPythonMultiDecrypt::RowDone(std::uint16_t index, std::unique_ptr<CONSTANT_Utf8_info> result, bool cancelled) {
    ++position_;
    if (cancelled) {
        EndRun(false);
        return;
    }
    if (result && saving_) {
        // Only collected, not stored: the pool stays unchanged until the preview's Save.
        collected_.push_back({index, std::move(result)});
    } else if (result) {
        rows_->SetOutput(index, ResultText(*result));
    } else if (!GoOnAfterFailure()) {
        EndRun(false);
        return;
    }
    RunNext();
}

bool CDlgPythonMultiDecrypt::GoOnAfterFailure() {
    // Any answer but yes ends the run.
    return context_.interaction->ShowMessage(owner(), u"Error", u"Python error detected. Do you want to continue ?",
                                             MessageIcon::kQuestion, MessageButtons::kYesNo) == MessageAnswer::kYes;
}

void CDlgPythonMultiDecrypt::EndRun(bool finished) {
    // Has to come before setFocus, which would not give the keyboard to a button that is still
    // disabled.
    SetRunning(false);
    (saving_ ? save_ : decrypt_)->setFocus();  // the button was disabled while the run went on
    // A run that was cancelled or given up shows no preview, and the results it had collected are
    // discarded below.
    if (saving_ && finished) ShowPreview();
    // Cleared only after ShowPreview, because the preview works on collected_ itself and not on a
    // copy.
    collected_.clear();
}

// Tests the whole batch before the preview opens: a single result that cannot be stored refuses
// all of them.
void CDlgPythonMultiDecrypt::ShowPreview() {
    for (const DecryptedConstant& constant : collected_) {
        if (std::optional<std::u16string> refusal = UnstorableDecryption(*constant.entry, constant.index)) {
            context_.interaction->ShowMessage(owner(), u"Error", *refusal, MessageIcon::kError, MessageButtons::kOk);
            return;
        }
    }
    // The preview runs over this window, which stays as it is (hiding it would end its own run).
    CDlgPythonMultiPreview preview(context_, collected_, this);
    // This window closes only when the preview reports 1. After a cancelled preview or a failed
    // command it stays open, with its ticks and script.
    if (context_.interaction->RunDialog(ModalOf(preview)) == 1) done(1);
}

CDlgPythonMultiPreview::CDlgPythonMultiPreview(AppContext& context, std::vector<DecryptedConstant>& decrypted,
                                               QWidget* parent)
    : CDlgPythonMultiDecrypt(context,
                             [&decrypted] {
                                 std::vector<std::uint16_t> indexes;
                                 for (const DecryptedConstant& constant : decrypted) indexes.push_back(constant.index);
                                 return indexes;
                             }(),
                             true, parent),
      decrypted_(decrypted) {
    for (const DecryptedConstant& constant : decrypted_) rows_->SetOutput(constant.index, ResultText(*constant.entry));
    connect(save_, &QPushButton::clicked, this, &CDlgPythonMultiPreview::Store);
}

// Stores the batch in one ApplyCommand call, named after all its slots, so that it forms one
// command rather than one per constant. The result of done tells ShowPreview whether to close the
// decrypter behind it.
void CDlgPythonMultiPreview::Store() {
    std::vector<std::uint16_t> indexes;
    for (const DecryptedConstant& constant : decrypted_) indexes.push_back(constant.index);
    const EditResult stored = ApplyCommand(context_, OwnerOf(this), DecryptStringsName(indexes), [this](CClassFile& klass) {
        return StoreDecryptedConstants(klass, decrypted_);
    });
    done(stored == EditResult::kFailed ? 0 : 1);
}

}  // namespace vel
