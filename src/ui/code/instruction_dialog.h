#pragma once
// The dialog in which the user types instructions as assembly text, one a line, for "Insert
// instruction" and "Replace instruction" of the code listing. While they type it reads the text as
// it would be read at the instruction's place and shows what is wrong ("line 2: unknown mnemonic
// 'iloda'") or what the instructions come to; OK is offered only for a text that reads. Applying
// the text is the listing's job.

#include <QDialog>

#include <cstddef>
#include <string>

#include "app/app_context.h"

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;

namespace vel {

class CDlgInstructions final : public QDialog {
    Q_OBJECT
public:
    // `at`: where the instructions will stand in the code, for their branches and switch padding.
    CDlgInstructions(AppContext& context, const QString& title, const QString& prompt, const std::u16string& text,
                     std::size_t at, QWidget* parent);

    QPlainTextEdit* edit() const { return edit_; }
    QLabel* statusLabel() const { return status_; }
    QDialogButtonBox* buttons() const { return buttons_; }
    std::u16string Text() const;

private:
    void TextChanged();

    AppContext& context_;
    const std::size_t at_;
    QPlainTextEdit* edit_;
    QLabel* status_;
    QDialogButtonBox* buttons_;
};

}  // namespace vel
