#pragma once
// The decrypter windows: CDlgPythonStringDecrypt applies a script to one Utf8 constant;
// CDlgPythonMultiDecrypt runs a loaded script over the Utf8 constants the user ticks and shows
// what it would store in CDlgPythonMultiPreview, which stores it. Scripts run on a thread of their
// own behind a progress line with Cancel, so the window keeps painting and answering; the class is
// changed only on the window's thread, on Save, as one command that the user can undo. Every text of a result shows all of its bytes,
// zeros and control characters escaped, so the user confirms exactly what will be stored.

#include <QAbstractTableModel>
#include <QDialog>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "python/constant_decrypt.h"
#include "python/script_run.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace vel {

class ScriptProgress;

class CDlgPythonStringDecrypt final : public QDialog {
    Q_OBJECT
public:
    CDlgPythonStringDecrypt(AppContext& context, CONSTANT_Utf8_info& target, QWidget* parent = nullptr);

    QPlainTextEdit& script() { return *script_; }
    ScriptProgress& progress() { return *progress_; }
    // How long one run of the script may take.
    void SetScriptTimeLimit(std::chrono::milliseconds limit) { time_limit_ = limit; }
    // While a run goes on, Cancel and Escape stop it instead of closing the window.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Runs the script on the progress line and hands `then` its new constant, or none.
    // `started_by` gets the focus back afterwards.
    void RunScript(QPushButton* started_by, std::function<void(std::unique_ptr<CONSTANT_Utf8_info>)> then);
    void SetRunning(bool running);
    void LayOut();
    void Decrypt();
    void Save();
    void SaveResult(std::unique_ptr<CONSTANT_Utf8_info> result);
    void LoadScript();
    void SaveScript();
    OwnerWindow owner() { return this; }

    AppContext& context_;
    CONSTANT_Utf8_info& target_;
    // Where the constant stands in the pool: the Save's command finds it there.
    std::uint16_t index_;
    QPlainTextEdit* script_;
    QLineEdit* input_;
    QLineEdit* preview_;
    QPushButton* load_;
    QPushButton* save_script_;
    QPushButton* decrypt_;
    QPushButton* cancel_;
    QPushButton* save_;
    ScriptProgress* progress_;
    // The script came from a file that is not UTF-8 text: saving it would write other bytes.
    bool loaded_undecodable_ = false;
    // How the messages name the script: the file it was last loaded from or saved to.
    std::u16string script_name_ = u"in the editor";
    std::chrono::milliseconds time_limit_ = ScriptRun::kDefaultTimeLimit;
};

// The rows of the multi decrypter and its preview: one per constant, its text and the script's.
class DecryptRowsModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // `checkable`: every row has a check box, clear at first.
    DecryptRowsModel(const ConstantPool& pool, std::vector<std::uint16_t> indexes, bool checkable, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The constant pool indexes of the ticked rows, in row order.
    std::vector<std::uint16_t> CheckedIndexes() const;
    void SetChecked(int row, bool checked);
    // Ticks or clears the rows at `rows`.
    void SetChecked(const std::vector<int>& rows, bool checked);
    void SetOutput(std::uint16_t index, QString text);
    int RowOf(std::uint16_t index) const;
    const std::vector<std::uint16_t>& indexes() const { return indexes_; }

private:
    const ConstantPool& pool_;
    std::vector<std::uint16_t> indexes_;
    std::vector<char> checked_;
    std::vector<QString> outputs_;
    bool checkable_;
};

class CDlgPythonMultiDecrypt : public QDialog {
    Q_OBJECT
public:
    CDlgPythonMultiDecrypt(AppContext& context, QWidget* parent = nullptr);

    DecryptRowsModel& rows() { return *rows_; }
    // The list as it shows the rows: filtered by the text of the filter box.
    QAbstractItemModel& shownRows();
    bool ScriptLoaded() const { return script_.has_value(); }
    ScriptProgress& progress() { return *progress_; }
    // How long one run of the script, for one constant, may take.
    void SetScriptTimeLimit(std::chrono::milliseconds limit) { time_limit_ = limit; }
    // While a run goes on, Cancel and Escape stop it instead of closing the window.
    void reject() override;

protected:
    // The preview's window: the same list without check boxes and the script buttons disabled.
    CDlgPythonMultiDecrypt(AppContext& context, std::vector<std::uint16_t> indexes, bool preview, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

    AppContext& context_;
    QLineEdit* filter_;
    QTableView* list_;
    DecryptRowsModel* rows_;
    QSortFilterProxyModel* shown_;
    QPushButton* load_;
    QPushButton* decrypt_;
    QCheckBox* loaded_;
    QPushButton* select_all_;
    QPushButton* select_none_;
    QPushButton* cancel_;
    QPushButton* save_;
    ScriptProgress* progress_;

private:
    void LayOut();
    void LoadScript();
    void SelectShown(bool checked);
    void Decrypt();
    void Save();
    bool HasScript();
    // A run over the ticked rows, one constant after the other; Save collects the new constants
    // for its preview, Decrypt shows them in the Output column.
    void StartRun(bool saving);
    void RunNext();
    void RowDone(std::uint16_t index, std::unique_ptr<CONSTANT_Utf8_info> result, bool cancelled);
    // After a row that gave nothing: whether the user wants the run to go on.
    bool GoOnAfterFailure();
    void EndRun(bool finished);
    void SetRunning(bool running);
    void ShowPreview();
    OwnerWindow owner() { return this; }

    std::optional<std::string> script_;
    std::u16string script_name_;
    std::chrono::milliseconds time_limit_ = ScriptRun::kDefaultTimeLimit;
    // The run in progress.
    std::vector<std::uint16_t> pending_;
    std::size_t position_ = 0;
    bool saving_ = false;
    std::vector<DecryptedConstant> collected_;
};

class CDlgPythonMultiPreview final : public CDlgPythonMultiDecrypt {
    Q_OBJECT
public:
    // Shows `decrypted` beside the constants they replace; Save stores them (and empties it).
    CDlgPythonMultiPreview(AppContext& context, std::vector<DecryptedConstant>& decrypted, QWidget* parent = nullptr);

private:
    void Store();

    std::vector<DecryptedConstant>& decrypted_;
};

// The Utf8 constants of the pool in index order, each with a row text.
std::vector<std::uint16_t> Utf8RowIndexes(const ConstantPool& pool);

}  // namespace vel
