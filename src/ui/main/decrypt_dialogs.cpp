#include "ui/main/decrypt_dialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

#include "model/constant_pool.h"
#include "python/script_runner.h"
#include "text/constant_text.h"
#include "text/escaped_text.h"
#include "ui/common/font.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"

namespace vel {
namespace {

constexpr int kButtonWidth = 92;
constexpr int kGap = 4;
constexpr char16_t kMultiFallback[] = u"#VEL#: memory allocation error";

QString ResultText(const CONSTANT_Utf8_info& entry) { return ToQString(EscapedUtf8Text(entry.String())); }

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
    const auto place = [&window](QWidget* widget, int y) {
        const int width = std::max(kButtonWidth, widget->sizeHint().width());
        widget->setGeometry(window.width() - kGap - width, y, width, widget->sizeHint().height());
    };
    int y = top_y;
    for (QWidget* widget : top) {
        place(widget, y);
        y += widget->height() + kGap;
    }
    y = window.height() - kGap;
    for (QWidget* widget : bottom) {
        y -= widget->sizeHint().height();
        place(widget, y);
        y -= kGap;
    }
}

}  // namespace

// --- The single decrypter -----------------------------------------------------------------------

CDlgPythonStringDecrypt::CDlgPythonStringDecrypt(AppContext& context, CONSTANT_Utf8_info& target, QWidget* parent)
    : QDialog(parent),
      context_(context),
      target_(target),
      script_(new QPlainTextEdit(this)),
      input_(new QLineEdit(this)),
      preview_(new QLineEdit(this)),
      load_(new QPushButton(QStringLiteral("Load Script"), this)),
      save_script_(new QPushButton(QStringLiteral("Save Script"), this)),
      decrypt_(new QPushButton(QStringLiteral("Decrypt"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      save_(new QPushButton(QStringLiteral("Save"), this)) {
    setWindowTitle(QStringLiteral("Python string decrypter"));
    setObjectName(QStringLiteral("single"));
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
    const auto labels = findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    QLabel* script_label = labels.value(0);
    QLabel* input_label = labels.value(1);
    QLabel* preview_label = labels.value(2);
    const int left_width = width() - 104;
    const int edit_height = preview_->sizeHint().height();
    const int label_height = preview_label->sizeHint().height();
    int y = height() - kGap - edit_height;
    preview_->setGeometry(kGap, y, left_width, edit_height);
    y -= kGap + label_height;
    preview_label->setGeometry(kGap, y, left_width, label_height);
    y -= kGap + edit_height;
    input_->setGeometry(kGap, y, left_width, edit_height);
    y -= kGap + label_height;
    input_label->setGeometry(kGap, y, left_width, label_height);
    script_label->setGeometry(kGap, kGap, left_width, label_height);
    const int script_top = kGap + label_height + kGap;
    script_->setGeometry(kGap, script_top, left_width, std::max(0, y - kGap - script_top));
    LayOutButtonColumn(*this, {load_, save_script_, decrypt_}, {save_, cancel_}, script_top);
}

std::unique_ptr<CONSTANT_Utf8_info> CDlgPythonStringDecrypt::RunScript() {
    std::string script = script_->toPlainText().toStdString();
    if (script.empty()) return nullptr;
    return DecryptUtf8Entry(context_.settings.python(), *context_.interaction, context_.logger.get(), owner(), target_,
                            script);
}

void CDlgPythonStringDecrypt::Decrypt() {
    auto result = RunScript();
    preview_->setText(result ? ResultText(*result) : QStringLiteral("#VEL#: error"));
}

void CDlgPythonStringDecrypt::Save() {
    auto result = RunScript();
    if (!result || !context_.classFile) return;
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
    ReplaceUtf8Bytes(*context_.classFile, target_, *result);
    done(1);
}

void CDlgPythonStringDecrypt::LoadScript() {
    auto text = LoadScriptFile(*context_.interaction, context_.logger.get(), owner());
    if (!text) return;
    const QString script = QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
    loaded_undecodable_ = script.toUtf8() != QByteArray::fromStdString(*text);
    script_->setPlainText(script);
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        context_.interaction->ShowMessage(owner(), u"Error", u"Can't create output file.", MessageIcon::kError,
                                          MessageButtons::kOk);
        return;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        context_.interaction->ShowMessage(owner(), u"Error", u"Problem during saving script.", MessageIcon::kError,
                                          MessageButtons::kOk);
    }
}

// --- The rows of the multi decrypter --------------------------------------------------------------

std::vector<std::uint16_t> Utf8RowIndexes(const ConstantPool& pool) {
    std::vector<std::uint16_t> indexes;
    std::u16string row;
    for (std::size_t index = 1; index < pool.size() && index <= 0xFFFF; ++index) {
        const CONSTANT_Utf8_info* entry = Utf8At(pool, index);
        if (entry && ConstantRowText(pool, row, std::nullopt, entry, {})) {
            indexes.push_back(static_cast<std::uint16_t>(index));
        }
    }
    return indexes;
}

DecryptRowsModel::DecryptRowsModel(const ConstantPool& pool, std::vector<std::uint16_t> indexes, bool checkable,
                                   QObject* parent)
    : QAbstractTableModel(parent),
      pool_(pool),
      indexes_(std::move(indexes)),
      checked_(indexes_.size(), 0),
      outputs_(indexes_.size()),
      checkable_(checkable) {}

int DecryptRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(indexes_.size());
}

int DecryptRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant DecryptRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::CheckStateRole && checkable_ && index.column() == 0) {
        return checked_[row] ? Qt::Checked : Qt::Unchecked;
    }
    if (role != Qt::DisplayRole) return {};
    if (index.column() == 1) return outputs_[row];
    return ToQString(RowText(pool_, indexes_[row]).value_or(kMultiFallback));
}

bool DecryptRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkable_ || role != Qt::CheckStateRole || !index.isValid() || index.column() != 0) return false;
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
    return section == 0 ? QStringLiteral("Input string") : QStringLiteral("Output string");
}

std::vector<std::uint16_t> DecryptRowsModel::CheckedIndexes() const {
    std::vector<std::uint16_t> checked;
    for (std::size_t row = 0; row < indexes_.size(); ++row) {
        if (checked_[row]) checked.push_back(indexes_[row]);
    }
    return checked;
}

void DecryptRowsModel::SetChecked(int row, bool checked) {
    if (row < 0 || row >= rowCount()) return;
    checked_[static_cast<std::size_t>(row)] = checked;
    const QModelIndex cell = index(row, 0);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

int DecryptRowsModel::RowOf(std::uint16_t index) const {
    // The rows are in index order.
    auto it = std::lower_bound(indexes_.begin(), indexes_.end(), index);
    return it != indexes_.end() && *it == index ? static_cast<int>(it - indexes_.begin()) : -1;
}

void DecryptRowsModel::SetOutput(std::uint16_t index, QString text) {
    const int row = RowOf(index);
    if (row < 0) return;
    outputs_[static_cast<std::size_t>(row)] = std::move(text);
    const QModelIndex cell = this->index(row, 1);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

// --- The multi decrypter and its preview ----------------------------------------------------------

CDlgPythonMultiDecrypt::CDlgPythonMultiDecrypt(AppContext& context, QWidget* parent)
    : CDlgPythonMultiDecrypt(context,
                             context.classFile ? Utf8RowIndexes(context.classFile->Pool()) : std::vector<std::uint16_t>(),
                             false, parent) {}

CDlgPythonMultiDecrypt::CDlgPythonMultiDecrypt(AppContext& context, std::vector<std::uint16_t> indexes, bool preview,
                                               QWidget* parent)
    : QDialog(parent),
      context_(context),
      list_(new QTableView(this)),
      rows_(nullptr),
      load_(new QPushButton(QStringLiteral("Load Script"), this)),
      decrypt_(new QPushButton(QStringLiteral("Decrypt"), this)),
      loaded_(new QCheckBox(QStringLiteral("Script loaded"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      save_(new QPushButton(QStringLiteral("Save"), this)) {
    static const ConstantPool kNoPool;
    const ConstantPool& pool = context_.classFile ? context_.classFile->Pool() : kNoPool;
    rows_ = new DecryptRowsModel(pool, std::move(indexes), !preview, this);
    setWindowTitle(preview ? QStringLiteral("Python multi-decrypter preview")
                           : QStringLiteral("Python multi-string decrypter"));
    list_->setModel(rows_);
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
    for (QWidget* widget : std::initializer_list<QWidget*>{load_, decrypt_, loaded_}) widget->setEnabled(!preview);
    for (QPushButton* button : {load_, decrypt_, cancel_, save_}) button->setAutoDefault(false);
    setMinimumSize(725, 470);
    resize(725, 470);
    const int column = (width() - 104) / 2;
    list_->setColumnWidth(0, column);
    list_->setColumnWidth(1, column);

    connect(cancel_, &QPushButton::clicked, this, &CDlgPythonMultiDecrypt::reject);
    if (preview) return;
    connect(load_, &QPushButton::clicked, this, &CDlgPythonMultiDecrypt::LoadScript);
    connect(decrypt_, &QPushButton::clicked, this, &CDlgPythonMultiDecrypt::Decrypt);
    connect(save_, &QPushButton::clicked, this, &CDlgPythonMultiDecrypt::Save);
}

void CDlgPythonMultiDecrypt::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    list_->setGeometry(kGap, kGap, width() - 104, height() - 2 * kGap);
    LayOutButtonColumn(*this, {load_, decrypt_, loaded_}, {save_, cancel_}, kGap);
}

void CDlgPythonMultiDecrypt::done(int result) {
    script_.reset();
    QDialog::done(result);
}

void CDlgPythonMultiDecrypt::LoadScript() {
    script_ = LoadScriptFile(*context_.interaction, context_.logger.get(), owner());
    loaded_->setChecked(script_.has_value());
}

bool CDlgPythonMultiDecrypt::HasScript() {
    if (script_) return true;
    context_.interaction->ShowMessage(owner(), u"Error", u"Load python script first.", MessageIcon::kError,
                                      MessageButtons::kOk);
    return false;
}

void CDlgPythonMultiDecrypt::Decrypt() {
    if (!HasScript() || !context_.classFile) return;
    const auto indexes = rows_->CheckedIndexes();
    DecryptConstants(context_.settings.python(), *context_.interaction, context_.logger.get(), owner(),
                     context_.classFile->Pool(), indexes, *script_, [this](DecryptedConstant constant) {
                         rows_->SetOutput(constant.index, ResultText(*constant.entry));
                     });
}

void CDlgPythonMultiDecrypt::Save() {
    if (!HasScript() || !context_.classFile) return;
    std::vector<DecryptedConstant> decrypted;
    const auto indexes = rows_->CheckedIndexes();
    const bool finished = DecryptConstants(
        context_.settings.python(), *context_.interaction, context_.logger.get(), owner(), context_.classFile->Pool(),
        indexes, *script_, [&decrypted](DecryptedConstant constant) { decrypted.push_back(std::move(constant)); });
    if (!finished) return;
    for (const DecryptedConstant& constant : decrypted) {
        if (std::optional<std::u16string> refusal = UnstorableDecryption(*constant.entry, constant.index)) {
            context_.interaction->ShowMessage(owner(), u"Error", *refusal, MessageIcon::kError, MessageButtons::kOk);
            return;
        }
    }
    // The preview runs over this window, which stays as it is (hiding it would end its own run).
    CDlgPythonMultiPreview preview(context_, decrypted, this);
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

void CDlgPythonMultiPreview::Store() {
    if (context_.classFile) StoreDecryptedConstants(*context_.classFile, decrypted_);
    done(1);
}

}  // namespace vel
