/*
 * Shows the help record of one opcode beside a list of the records. Both ways of choosing end in
 * ShowRecord: a row picked in the list arrives through the selection model's signal, while
 * ShowOpcode looks up the opcode's row, selects it and fills the fields. The window is kept and
 * reused: closing hides it, Present brings it back, and OpcodeHelpWindowOf finds it among the
 * application's top-level windows.
 */
#include "ui/code/opcode_help_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "ui/common/list_view.h"
#include "ui/common/row_text_model.h"
#include "ui/common/screen_placement.h"

namespace vel {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

CDlgOpcodesHelp::CDlgOpcodesHelp(AppContext& context) : QWidget(nullptr), context_(context) {
    setWindowTitle(QStringLiteral("Opcodes Help"));
    setMinimumSize(200, 200);
    const auto& records = context_.opcodeReference.Records();
    // The names are ASCII; a row's text is the name widened, kept until the next call.
    auto name_buffer = std::make_shared<std::u16string>();
    // Both callbacks reach the records through a captured reference, so the record list must
    // outlive the model.
    model_ = new RowTextModel([&records] { return static_cast<int>(records.size()); },
                              [&records, name_buffer](int row) -> std::u16string_view {
                                  std::string_view name = records[static_cast<std::size_t>(row)].name;
                                  name_buffer->assign(name.begin(), name.end());
                                  return *name_buffer;
                              },
                              this);
    list_ = new ListView(this);
    list_->setModel(model_);
    list_->setFixedWidth(150);
    name_ = new QLineEdit(this);
    operand_stack_ = new QLineEdit(this);
    short_description_ = new QLineEdit(this);
    full_description_ = new QPlainTextEdit(this);
    for (QLineEdit* edit : {name_, operand_stack_, short_description_}) edit->setReadOnly(true);
    full_description_->setReadOnly(true);
    // The selection model exists only once setModel has run, so this connection has to follow it.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { ShowRecord(current.row()); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Opcode name:"), name_);
    form->addRow(QStringLiteral("Operand stack:"), operand_stack_);
    form->addRow(QStringLiteral("Short description:"), short_description_);
    // A label row with no field: the edit it names stands below the form, where it can take the
    // full width and the spare height.
    form->addRow(QStringLiteral("Full description:"), static_cast<QWidget*>(nullptr));
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(full_description_, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(list_);
    layout->addLayout(right, 1);
    resize(640, 420);
}

void CDlgOpcodesHelp::ShowRecord(int row) {
    const auto& records = context_.opcodeReference.Records();
    // Clearing the selection reports an invalid index, whose row is -1; the fields then keep the
    // last record's texts.
    if (row < 0 || row >= static_cast<int>(records.size())) return;
    const OpcodeHelpRecord& record = records[static_cast<std::size_t>(row)];
    name_->setText(Text(record.name));
    operand_stack_->setText(Text(record.operand_stack));
    short_description_->setText(Text(record.short_description));
    full_description_->setPlainText(Text(record.full_description));
}

void CDlgOpcodesHelp::ShowOpcode(std::uint8_t opcode, bool show) {
    const int row = context_.opcodeReference.RecordIndex(opcode);
    if (row < 0) return;
    list_->SelectRow(row);
    // SelectRow reaches ShowRecord through currentRowChanged only when the current row changes;
    // the direct call fills the fields in either case.
    ShowRecord(row);
    if (show) Present();
}

void CDlgOpcodesHelp::Present() {
    // Where the user left it, unless that is not wholly on the screen (or it was never shown).
    const QScreen* shown_on = screen();
    // Only a hidden window is centred again. One already visible stays where it is, apart from the
    // correction made after show().
    if (!isVisible() && (!placed_ || !shown_on || !shown_on->availableGeometry().contains(frameGeometry()))) {
        PlaceOver(*this, QApplication::activeWindow());
        placed_ = true;
    }
    show();
    // Shown, the window has its frame: kept on the screen with it.
    if (const QScreen* now_on = screen()) {
        move(KeptOnScreen(frameGeometry().topLeft(), frameGeometry().size(), now_on->availableGeometry()));
    }
    raise();
    activateWindow();
}

void CDlgOpcodesHelp::closeEvent(QCloseEvent* event) {
    // An ignored close event makes Qt give up the close, so the widget, its selected row and
    // placed_ are still there for the next Present.
    event->ignore();
    hide();
}

void CDlgOpcodesHelp::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through closeEvent and so ends in hide(). With a modifier held, Escape is left to
        // the base class.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Works because the window has no parent and so counts as top-level. Contexts are compared by
// address, which keeps the windows of two contexts apart.
QPointer<CDlgOpcodesHelp> OpcodeHelpWindowOf(const AppContext& context) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* help = qobject_cast<CDlgOpcodesHelp*>(window);
        if (help && &help->context() == &context) return help;
    }
    return nullptr;
}

}  // namespace vel
