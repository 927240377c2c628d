#pragma once
// The patch editor: a small pop-up in which the user retypes the bytes of one instruction in hex.
// While they type it shows what the bytes decode to at the instruction's offset and how long that
// instruction is; Enter gives the typed bytes back, Escape nothing. Applying them is the listing's
// job.

#include <QDialog>
#include <QPlainTextEdit>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/app_context.h"
#include "model/code_attribute.h"

class QLabel;

namespace vel {

// The hex edit: only hexadecimal digits and blanks get in, typed or pasted, letters in upper case.
// Enter is reported once its press and its release both reached this edit.
class HexBytesEdit final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit HexBytesEdit(QWidget* parent);

signals:
    void enterReleased();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool enter_pressed_here_ = false;
};

class CDlgMiniHexEdit final : public QDialog {
    Q_OBJECT
public:
    // Opens with the bytes of the instruction at `offset` (none for an empty code), its top-left
    // corner at `at` but kept inside the screen.
    CDlgMiniHexEdit(AppContext& context, const CAttrCode& code, std::size_t offset, const QPoint& at, QWidget* parent);

    HexBytesEdit* edit() const { return edit_; }
    QLabel* instructionLabel() const { return instruction_; }
    QLabel* lengthLabel() const { return length_; }
    // The bytes the user saved with Enter; none after Escape or Enter on an edit without digits.
    const std::optional<std::vector<std::uint8_t>>& Bytes() const { return bytes_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void TextChanged();
    void Save();
    void ShowStatus(const std::u16string& instruction, const std::u16string& length);
    void ShowInstructionElided();

    std::size_t offset_;
    // The code as it was when the editor opened: the status says where typed bytes would cut into it.
    std::vector<std::uint8_t> code_;
    std::optional<std::vector<std::uint8_t>> bytes_;
    QString instruction_text_;
    HexBytesEdit* edit_;
    QLabel* instruction_;
    QLabel* length_;
};

}  // namespace vel
