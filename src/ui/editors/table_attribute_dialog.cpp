/*
 * Provides the frame that table editors derive from: a list of entries beside a grid of fields. A
 * derived constructor adds its rows from top to bottom with AddField and AddControls, then calls
 * Finish, which places the list and buttons, connects the signals and shows the first entry. From
 * then on a change of selection leads to ShowSelected. Add and Delete change the body first, then
 * Fill rebuilds rows_ from it, then the fields are shown again.
 */
#include "ui/editors/table_attribute_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "text/attribute_editor_text.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/editors/editor_support.h"

namespace vel {

namespace {

constexpr int kSmallButtonWidth = 28;

}  // namespace

// Reads no entries yet: EntryCount and its companions are pure virtual and have no override to
// call while this base is being built. The first Fill therefore waits for Finish.
CDlgTableAttribute::CDlgTableAttribute(AppContext& context, ConstantPool& pool, const QString& title, ListMenu menu,
                                       QWidget* parent)
    : QDialog(parent),
      context_(context),
      pool_(pool),
      commands_(menu),
      model_(EditorRowsModel(rows_, this)),
      list_(new ListView(this)),
      add_(new QPushButton(QStringLiteral("+"), this)),
      delete_(new QPushButton(QStringLiteral("-"), this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      save_(new QPushButton(QStringLiteral("Save"), this)),
      menu_(CreateContextMenu(menu.menu_name, this)),
      layout_(new QGridLayout(this)) {
    setWindowTitle(title);
    setMinimumSize(560, 300);
    list_->setModel(model_);
    // Push buttons in a QDialog are auto-default, so one with the focus would take Enter for
    // itself. With that turned off here and on Cancel, Enter goes to Save.
    for (QPushButton* button : {add_, delete_}) {
        button->setAutoDefault(false);
        button->setFixedWidth(kSmallButtonWidth);
    }
    cancel_->setAutoDefault(false);
    save_->setDefault(true);
}

// Grid column 0 stays free for the list; the label goes in column 1 and the edit in column 2. A
// chooser shares column 2 with its edit through a nested row, and `choose` is null when none was
// asked for.
CDlgTableAttribute::FieldControls CDlgTableAttribute::AddField(const char* label, bool with_chooser) {
    auto* edit = new QLineEdit(this);
    QPushButton* choose = nullptr;
    layout_->addWidget(new QLabel(QString::fromLatin1(label), this), next_row_, 1);
    if (with_chooser) {
        choose = new QPushButton(QStringLiteral("..."), this);
        choose->setAutoDefault(false);
        choose->setFixedWidth(kSmallButtonWidth);
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(choose);
        layout_->addLayout(row, next_row_, 2);
    } else {
        layout_->addWidget(edit, next_row_, 2);
    }
    ++next_row_;
    return {edit, choose};
}

void CDlgTableAttribute::AddControls(QLayout* row) { layout_->addLayout(row, next_row_++, 1, 1, 2); }

void CDlgTableAttribute::Finish() {
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    // The space left over goes between the fields and the buttons.
    layout_->setRowStretch(next_row_, 1);
    layout_->addLayout(buttons, next_row_ + 1, 1, 1, 2);
    // The list spans all rows, including the stretch row and the button row. After six added rows
    // next_row_ is 6, so row 6 stretches, row 7 holds the buttons and the list covers 8 rows.
    layout_->addWidget(list_, 0, 0, next_row_ + 2, 1);
    layout_->setColumnStretch(0, 1);
    layout_->setColumnStretch(2, 2);

    connect(add_, &QPushButton::clicked, this, &CDlgTableAttribute::Add);
    connect(delete_, &QPushButton::clicked, this, &CDlgTableAttribute::Delete);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // setModel gives the view a new selection model, so this connection holds only for the model
    // set in the constructor.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ShowSelected(); });
    connect(list_, &ListView::rightClicked, this, [this](const QPoint& at) { menu_->popup(at); });
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) { RunCommand(action->data().toInt()); });

    Fill();
    list_->SelectRow(0);
    // In an empty table SelectRow(0) changes no selection and sends no signal, so the fields are
    // set to their no-entry state by this direct call.
    ShowSelected();
}

void CDlgTableAttribute::RunCommand(int command) {
    if (command == commands_.add_command) Add();
    else if (command == commands_.delete_command) Delete();
}

// Checks the row against the body, not against rows_, which lags behind until Fill runs. If the
// last of three entries was just erased, row 2 is still selected in the list but gives -1 here.
int CDlgTableAttribute::SelectedEntry() const {
    const int row = list_->SelectedRow();
    return row >= 0 && static_cast<std::size_t>(row) < EntryCount() ? row : -1;
}

void CDlgTableAttribute::Fill() {
    const int selected = list_->SelectedRow();
    const std::size_t count = EntryCount();
    rows_.clear();
    rows_.reserve(count);
    for (std::size_t row = 0; row < count; ++row) rows_.push_back(NameRowText(pool_, EntryNameIndex(row)));
    // Without the blocker, selecting the row again would run ShowSelected and overwrite typed
    // text. Callers that want the fields updated must call ShowSelected themselves.
    QSignalBlocker blocker(list_->selectionModel());
    model_->Reset();
    list_->SelectRow(selected);
}

void CDlgTableAttribute::Add() {
    AppendEmptyEntry();
    Fill();
    list_->SelectRow(static_cast<int>(rows_.size()) - 1);
    // Selecting the new row may already have run ShowSelected through the signal, so overrides
    // must bear being called twice for the same entry.
    ShowSelected();
}

void CDlgTableAttribute::Delete() {
    const int row = SelectedEntry();
    if (row < 0) return;
    EraseEntry(static_cast<std::size_t>(row));
    Fill();
    // After deleting row 1 of three, row 1 names the former row 2. The row number is unchanged and
    // Fill silences the signal, so the fields are updated here.
    ShowSelected();
}

}  // namespace vel
