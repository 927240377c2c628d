/*
 * Edits one exception table entry: three program counters as text and a catch type chosen from the
 * Class constants of the open class. FillCatchTypes builds the list together with row_index_,
 * which maps each row back to its constant pool index, and Ok uses that map to pass the choice on
 * to StoreExceptionEntry. The entry is held by reference and stays untouched until OK, so Cancel
 * needs no undo.
 */
#include "ui/editors/edit_exception.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/constant_text.h"
#include "text/exception_table_text.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/editors/editor_dialog.h"

namespace vel {

CDlgEditException::CDlgEditException(AppContext& context, exception_entry& entry, QWidget* parent)
    : QDialog(parent), context_(context), entry_(entry) {
    setWindowTitle(QStringLiteral("Edit Exception"));
    setWindowModality(Qt::WindowModal);
    start_ = new QLineEdit(ToQString(ProgramCounterText(entry.StartPc())), this);
    end_ = new QLineEdit(ToQString(ProgramCounterText(entry.EndPc())), this);
    handler_ = new QLineEdit(ToQString(ProgramCounterText(entry.HandlerPc())), this);
    for (QLineEdit* edit : {start_, end_, handler_}) edit->setMaxLength(256);
    catch_type_ = new QComboBox(this);
    FillCatchTypes();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Start PC:"), start_);
    form->addRow(QStringLiteral("End PC:"), end_);
    form->addRow(QStringLiteral("Handler PC:"), handler_);
    form->addRow(QStringLiteral("Catch type:"), catch_type_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_ = AddDialogButton(*buttons, QStringLiteral("OK"), true);
    QPushButton* cancel = AddDialogButton(*buttons, QStringLiteral("Cancel"), false);
    connect(ok_, &QPushButton::clicked, this, &CDlgEditException::Ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());
}

void CDlgEditException::FillCatchTypes() {
    const ConstantPool& pool = context_.document.Class()->Pool();
    catch_type_->addItem(QStringLiteral("any"));
    // Row 0 stands for catch type 0, which catches everything. From here on each added row needs
    // its own push_back, or the later rows would map to the wrong class.
    row_index_.push_back(0);
    // Stays 0 for an entry whose catch type is 0, since the loop starts at index 1 and cannot
    // match it.
    int preselected = 0;
    std::u16string row;
    for (std::size_t index = 1; index < pool.size(); ++index) {
        const cp_info* entry = ConstantAt(pool, index);
        if (!entry || entry->tag() != kTagClass) continue;
        if (!ConstantRowText(pool, row, std::nullopt, entry, {.with_kind = true})) {
            // A list that stops short must not offer a wrong choice.
            catch_type_->setCurrentIndex(-1);
            return;
        }
        // Read before addItem, count() is the number the new row will get: with "any" and two
        // classes already listed it is 3, and the new row becomes row 3.
        if (index == entry_.CatchType()) preselected = catch_type_->count();
        catch_type_->addItem(ToQString(row));
        row_index_.push_back(static_cast<std::uint16_t>(index));
    }
    catch_type_->setCurrentIndex(preselected);
}

void CDlgEditException::Ok() {
    const int row = catch_type_->currentIndex();
    const std::u16string start = ToU16(start_->text()), end = ToU16(end_->text()), handler = ToU16(handler_->text());
    ExceptionEntryTexts texts{start, end, handler, std::nullopt};
    // Without a selection the row is -1 and catch_type stays empty. It must not become 0 here, as
    // that would say "any", which nobody chose.
    if (row >= 0 && row < static_cast<int>(row_index_.size())) texts.catch_type = row_index_[static_cast<std::size_t>(row)];
    StoreExceptionEntry(entry_, texts);
    accept();
}

bool EditException(AppContext& context, QWidget* owner, exception_entry& entry) {
    CDlgEditException dialog(context, entry, owner);
    // Anything but OK, closing the window included, gives false.
    return context.interaction->RunDialog(ModalOf(dialog)) == QDialog::Accepted;
}

}  // namespace vel
