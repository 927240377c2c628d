/*
 * Offers the addable attribute kinds in a combo box and keeps the picked one for the caller to
 * read after the dialog closes. The combo box row is the only link back to the kind, so the list
 * must keep the order in which it was filled.
 */
#include "ui/editors/add_attribute_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/attribute_editors.h"

namespace vel {

CDlgAddAttribute::CDlgAddAttribute(QWidget* parent)
    : QDialog(parent),
      list_(new QComboBox(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      add_(new QPushButton(QStringLiteral("Add"), this)) {
    setWindowTitle(QStringLiteral("Add Attribute"));
    // The row number is the position in kAddableAttributeKinds.
    for (AttributeKind kind : kAddableAttributeKinds) list_->addItem(QString::fromLatin1(kAttributeKinds[kind].name));
    list_->setCurrentIndex(0);
    // An auto-default button becomes the default when it has the focus; switching that off keeps
    // Enter on Add.
    cancel_->setAutoDefault(false);
    add_->setDefault(true);

    auto* type = new QHBoxLayout;
    type->addWidget(new QLabel(QStringLiteral("Type:"), this));
    type->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(add_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(type);
    layout->addLayout(buttons);
    setMinimumWidth(300);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, &CDlgAddAttribute::Add);
}

// The choice is stored before accept, so it is set whenever the dialog ends as accepted. Without a
// current row (-1) nothing happens and the dialog stays open.
void CDlgAddAttribute::Add() {
    const int row = list_->currentIndex();
    if (row < 0 || static_cast<std::size_t>(row) >= kAddableAttributeKinds.size()) return;
    chosen_ = kAddableAttributeKinds[static_cast<std::size_t>(row)];
    accept();
}

}  // namespace vel
