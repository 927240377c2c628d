#pragma once
// The decrypter windows: CDlgPythonStringDecrypt applies a script to one Utf8 constant;
// CDlgPythonMultiDecrypt runs a loaded script over the Utf8 constants the user ticks and shows
// what it would store in CDlgPythonMultiPreview, which stores it. Scripts run on the GUI thread,
// where the bridge keeps its interpreter. Every text of a result shows all of its bytes, zeros and
// control characters escaped, so the user confirms exactly what will be stored.

#include <QAbstractTableModel>
#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "python/constant_decrypt.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace vel {

class CDlgPythonStringDecrypt final : public QDialog {
    Q_OBJECT
public:
    CDlgPythonStringDecrypt(AppContext& context, CONSTANT_Utf8_info& target, QWidget* parent = nullptr);

    QPlainTextEdit& script() { return *script_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<CONSTANT_Utf8_info> RunScript();
    void Decrypt();
    void Save();
    void LoadScript();
    void SaveScript();
    OwnerWindow owner() { return this; }

    AppContext& context_;
    CONSTANT_Utf8_info& target_;
    QPlainTextEdit* script_;
    QLineEdit* input_;
    QLineEdit* preview_;
    QPushButton* load_;
    QPushButton* save_script_;
    QPushButton* decrypt_;
    QPushButton* cancel_;
    QPushButton* save_;
    // The script came from a file that is not UTF-8 text: saving it would write other bytes.
    bool loaded_undecodable_ = false;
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
    bool ScriptLoaded() const { return script_.has_value(); }

protected:
    // The preview's window: the same list without check boxes and the script buttons disabled.
    CDlgPythonMultiDecrypt(AppContext& context, std::vector<std::uint16_t> indexes, bool preview, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

    AppContext& context_;
    QTableView* list_;
    DecryptRowsModel* rows_;
    QPushButton* load_;
    QPushButton* decrypt_;
    QCheckBox* loaded_;
    QPushButton* cancel_;
    QPushButton* save_;

private:
    void LoadScript();
    void Decrypt();
    void Save();
    bool HasScript();
    OwnerWindow owner() { return this; }

    std::optional<std::string> script_;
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
