/*
 * Edits the list of class indexes in an Exceptions attribute. Add(), Edit() and Delete() change
 * the draft body at once and then call Fill(), which rebuilds the row texts and resets the list
 * model that reads them. Indexes come from the Class chooser, run over the draft's own pool.
 * Closing the dialog only reports accepted or rejected, so dropping the changes means dropping the
 * draft.
 */
#include "ui/editors/exceptions_dialog.h"

#include <QGridLayout>
#include <QPushButton>

#include "text/attribute_editor_text.h"
#include "ui/common/list_view.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/editor_support.h"

namespace vel {

// The initializers depend on the order of the members: rows_ is declared before model_, so the
// vector exists when the model binds to it.
CDlgEditAttrExceptions::CDlgEditAttrExceptions(AppContext& context, ConstantPool& pool, CAttrExceptions& body,
                                               QWidget* parent)
    : QDialog(parent),
      context_(context),
      pool_(pool),
      body_(body),
      model_(EditorRowsModel(rows_, this)),
      list_(new ListView(this)),
      add_(new QPushButton(QStringLiteral("Add"), this)),
      edit_(new QPushButton(QStringLiteral("Edit"), this)),
      delete_(new QPushButton(QStringLiteral("Delete"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      save_(new QPushButton(QStringLiteral("Save"), this)) {
    setWindowTitle(QStringLiteral("Edit Exceptions"));
    setMinimumSize(420, 240);
    list_->setModel(model_);
    for (QPushButton* button : {add_, edit_, delete_, cancel_}) button->setAutoDefault(false);
    save_->setDefault(true);

    auto* layout = new QGridLayout(this);
    // The list spans all six rows; row 3 holds no button and takes the spare height, which keeps
    // Cancel and Save at the bottom.
    layout->addWidget(list_, 0, 0, 6, 1);
    layout->addWidget(add_, 0, 1);
    layout->addWidget(edit_, 1, 1);
    layout->addWidget(delete_, 2, 1);
    layout->addWidget(cancel_, 4, 1);
    layout->addWidget(save_, 5, 1);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(0, 1);

    connect(add_, &QPushButton::clicked, this, &CDlgEditAttrExceptions::Add);
    connect(edit_, &QPushButton::clicked, this, &CDlgEditAttrExceptions::Edit);
    connect(delete_, &QPushButton::clicked, this, &CDlgEditAttrExceptions::Delete);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &QDialog::accept);
    Fill();
}

void CDlgEditAttrExceptions::Fill() {
    // The selection is read before the reset and put back by row number, so after deleting row 2
    // of 5 the number 2 stands for the entry that followed.
    const int selected = list_->SelectedRow();
    rows_.clear();
    rows_.reserve(body_.items().size());
    for (const auto& entry : body_.items()) rows_.push_back(ExceptionRowText(pool_, entry->Value()));
    // The model hands out views into rows_, so the reset must follow every rebuild of the vector.
    model_->Reset();
    list_->SelectRow(selected);
}

void CDlgEditAttrExceptions::Add() {
    std::optional<std::uint16_t> chosen = ChooseIndex(context_, this, pool_, UxMode::kClass, 0);
    if (!chosen) return;
    // The new entry gets the draft pool's address, as the body's other entries have, and goes to
    // the end.
    body_.items().push_back(std::make_unique<uX_dynStruct<unsigned short>>(context_.logger.get(), &pool_, *chosen));
    Fill();
}

void CDlgEditAttrExceptions::Edit() {
    const int row = list_->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= body_.items().size()) return;
    auto& entry = *body_.items()[static_cast<std::size_t>(row)];
    std::optional<std::uint16_t> chosen = ChooseIndex(context_, this, pool_, UxMode::kClass, entry.Value());
    // A cancelled chooser and an unchanged index both leave the entry and the list alone.
    if (!chosen || *chosen == entry.Value()) return;
    entry.SetValue(*chosen);
    Fill();
}

void CDlgEditAttrExceptions::Delete() {
    const int row = list_->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= body_.items().size()) return;
    body_.items().erase(body_.items().begin() + row);
    Fill();
}

}  // namespace vel
