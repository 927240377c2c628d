#pragma once
// The text of a Utf8 constant. It never writes the model: it returns the entry to put in the slot.

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

#include "app/app_context.h"

class QPlainTextEdit;
class QPushButton;

namespace vel {

class CDlgEditUtf8 final : public QDialog {
    Q_OBJECT
public:
    CDlgEditUtf8(AppContext& context, QWidget* owner, const ConstantPool& pool, std::uint16_t index);

    // False when there is no Utf8 entry at the index; the dialog must not be run.
    bool CanOpen() const { return original_ != nullptr; }
    // The entry saved; null until the dialog was accepted.
    std::unique_ptr<CONSTANT_Utf8_info> TakeResult() { return std::move(result_); }

    QPlainTextEdit* textEdit() const { return edit_; }
    // What the edit holds, with its line breaks as line feeds.
    std::u16string Text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Save();

    AppContext& context_;
    std::uint16_t index_;
    const CONSTANT_Utf8_info* original_ = nullptr;
    QPlainTextEdit* edit_ = nullptr;
    std::unique_ptr<CONSTANT_Utf8_info> result_;
};

// Runs the editor over `owner`: the new entry after Save (the constant's own bytes when the text
// was not changed); null otherwise.
std::unique_ptr<CONSTANT_Utf8_info> EditUtf8(AppContext& context, QWidget* owner, const ConstantPool& pool,
                                             std::uint16_t index);

}  // namespace vel
