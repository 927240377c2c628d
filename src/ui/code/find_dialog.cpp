/*
 * Builds a search form and reports its state on request; the search itself is left to whoever
 * receives findRequested. A click on Find Next, or Enter through the default button, emits that
 * signal, and the receiver then reads the text, the case option and the direction through the
 * getters. These ask the widgets at the moment of the call, so there is no second copy of the
 * state to keep in step.
 */
#include "ui/code/find_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ui/common/qt_text.h"

namespace vel {

FindDialog::FindDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Find"));
    text_ = new QLineEdit(this);
    match_case_ = new QCheckBox(QStringLiteral("Match &case"), this);
    up_ = new QRadioButton(QStringLiteral("&Up"), this);
    auto* down = new QRadioButton(QStringLiteral("&Down"), this);
    // The two radio buttons exclude each other as siblings, so up_ alone tells the direction and
    // the other needs no member.
    down->setChecked(true);
    find_next_ = new QPushButton(QStringLiteral("&Find Next"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    find_next_->setDefault(true);
    // Otherwise Cancel would become the default button while it has the focus, and Enter would
    // close the window instead of searching.
    cancel->setAutoDefault(false);
    connect(find_next_, &QPushButton::clicked, this, &FindDialog::findRequested);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);

    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* direction_layout = new QHBoxLayout(direction);
    direction_layout->addWidget(up_);
    direction_layout->addWidget(down);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fi&nd what:"), text_);
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    auto* options = new QHBoxLayout;
    options->addWidget(match_case_);
    options->addWidget(direction);
    left->addLayout(options);
    auto* right = new QVBoxLayout;
    right->addWidget(find_next_);
    right->addWidget(cancel);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
}

std::u16string FindDialog::Text() const { return ToU16(text_->text()); }
bool FindDialog::MatchCase() const { return match_case_->isChecked(); }
bool FindDialog::Backward() const { return up_->isChecked(); }

}  // namespace vel
