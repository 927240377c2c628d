/*
 * Shows one Code attribute with its limits, exception table, attribute list and instruction
 * listing, and edits them through commands. It keeps a location instead of a pointer, and the
 * handlers look the attribute up again through Code(), since a command may leave no code there.
 * After a command the handler reloads the fields and lists it affects. The two lists read from row
 * vectors held by the dialog, so a vector is refilled and its model reset together. When a command
 * started through Run leaves no code at the location, the dialog closes.
 */
#include "ui/code/code_dialog.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apply_command.h"
#include "app/code_edits.h"
#include "app/command_names.h"
#include "ui/code/code_listing_page.h"
#include "ui/common/font.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/common/row_text_model.h"
#include "ui/common/text_table.h"
#include "ui/editors/attribute_list_ops.h"
#include "ui/editors/edit_exception.h"
#include "ui/editors/simple_edit_dec.h"

namespace vel {

namespace {

QLineEdit* ReadOnlyEdit(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

// The model captures `rows` by reference and reads it whenever it is asked for a row, so pass a
// vector that stays in place, such as a member, never a temporary. After assigning to the vector,
// reset the model.
RowTextModel* RowsModel(const std::vector<std::u16string>& rows, QObject* parent) {
    return new RowTextModel([&rows] { return static_cast<int>(rows.size()); },
                            [&rows](int row) -> std::u16string_view { return rows[static_cast<std::size_t>(row)]; },
                            parent);
}

}  // namespace

CDlgCode::CDlgCode(AppContext& context, CodeLocation location, QWidget* parent)
    : QDialog(parent), context_(context), location_(std::move(location)) {
    setWindowModality(Qt::WindowModal);
    setMinimumSize(600, 300);
    setSizeGripEnabled(true);
    setWindowTitle(context_.editedMemberName ? QStringLiteral("Code editor - ") + ToQString(*context_.editedMemberName)
                                             : QStringLiteral("Code editor"));

    max_stack_ = ReadOnlyEdit(this);
    max_locals_ = ReadOnlyEdit(this);
    code_length_ = ReadOnlyEdit(this);
    exceptions_count_ = ReadOnlyEdit(this);
    attributes_count_ = ReadOnlyEdit(this);
    max_stack_button_ = new QPushButton(QStringLiteral("..."), this);
    max_locals_button_ = new QPushButton(QStringLiteral("..."), this);
    for (QPushButton* button : {max_stack_button_, max_locals_button_}) {
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of
        // them while the focus is elsewhere.
        button->setAutoDefault(false);
        button->setFixedWidth(28);
    }
    connect(max_stack_button_, &QPushButton::clicked, this, [this] { EditMaxValue(true); });
    connect(max_locals_button_, &QPushButton::clicked, this, [this] { EditMaxValue(false); });

    QStringList titles;
    for (std::u16string_view title : kExceptionTableTitles) titles << ToQString(title);
    exception_model_ = new TextTableModel(
        titles, [this] { return static_cast<int>(exception_rows_.size()); },
        [this](int row, int column) -> std::u16string_view {
            // The returned view points into exception_rows_, so it holds only until the next
            // FillExceptions.
            return exception_rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        },
        this);
    exception_list_ = new TextTableView(this);
    exception_list_->setModel(exception_model_);
    exception_list_->setFont(FontFromSpec(context_.settings.font()));
    attribute_model_ = RowsModel(attribute_rows_, this);
    attribute_list_ = new ListView(this);
    attribute_list_->setModel(attribute_model_);
    exception_menu_ = CreateContextMenu("code_exc_menu", this);
    attribute_menu_ = CreateContextMenu("attributes_menu", this);
    for (QMenu* menu : {exception_menu_, attribute_menu_}) {
        // Both menus share this handler because their actions carry the command number as data; an
        // action without data is ignored.
        connect(menu, &QMenu::triggered, this, [this](QAction* action) {
            if (action->data().isValid()) RunCommand(action->data().toInt());
        });
    }
    connect(exception_list_, &TextTableView::rightClicked, this,
            [this](const QPoint& global) { exception_menu_->popup(global); });
    connect(exception_list_, &TextTableView::doubleClickReported, this, [this] { EditSelectedException(); });
    connect(attribute_list_, &ListView::rightClicked, this, [this](const QPoint& global) { attribute_menu_->popup(global); });
    connect(attribute_list_, &ListView::doubleClickReported, this, [this] {
        // The attribute is looked up at the time of the click, not when the dialog is built.
        // Attributes that have no editor open in the viewer instead.
        if (CAttrCode* code = Code()) {
            RunCommand(HasEditor(*attribute_list_, code->Attributes()) ? command::kAttributeEdit : command::kAttributeView);
        }
    });

    listing_ = new CDlgCodeEditor(context_, location_, this);
    // An instruction edit moves the exception table's offsets and may drop attributes of the code.
    connect(listing_, &CDlgCodeEditor::codeChanged, this, &CDlgCode::ShowAll);
    connect(listing_, &CDlgCodeEditor::addExceptionHandler, this, &CDlgCode::AddException);

    auto* values = new QGridLayout;
    auto add_value = [&](int row, int column, const QString& label, QLineEdit* edit, QPushButton* button) {
        values->addWidget(new QLabel(label, this), row, column);
        values->addWidget(edit, row, column + 1);
        if (button) values->addWidget(button, row, column + 2);
    };
    add_value(0, 0, QStringLiteral("Max Stack:"), max_stack_, max_stack_button_);
    add_value(1, 0, QStringLiteral("Max Locals:"), max_locals_, max_locals_button_);
    add_value(2, 0, QStringLiteral("Code Length:"), code_length_, nullptr);
    add_value(3, 0, QStringLiteral("Exceptions Count:"), exceptions_count_, nullptr);
    add_value(4, 0, QStringLiteral("Attributes Count:"), attributes_count_, nullptr);
    auto* attributes = new QVBoxLayout;
    attributes->addWidget(new QLabel(QStringLiteral("Attributes:"), this));
    attributes->addWidget(attribute_list_);
    auto* exceptions = new QVBoxLayout;
    exceptions->addWidget(new QLabel(QStringLiteral("Exceptions:"), this));
    exceptions->addWidget(exception_list_);
    auto* top = new QHBoxLayout;
    top->addLayout(values);
    top->addLayout(attributes, 1);
    top->addLayout(exceptions, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 4);
    layout->addLayout(top);
    layout->addWidget(listing_, 1);
    exception_list_->setFixedHeight(112);
    attribute_list_->setFixedHeight(112);
    resize(900, 620);

    // Comes last because it writes to the edits, lists and models created above.
    ShowAll();
}

// Null when no class is open or the location leads to no code. A result that is not null therefore
// also means that Class() is not null, which the fill methods rely on. Don't keep the pointer
// across a command; ask again, as EditMaxValue does.
CAttrCode* CDlgCode::Code() {
    CClassFile* klass = context_.document.Class();
    return klass ? CodeAt(*klass, location_) : nullptr;
}

std::u16string CDlgCode::OwnerText() {
    const CClassFile* klass = context_.document.Class();
    return klass ? CodeOwnerText(*klass, location_) : std::u16string();
}

// Runs a command and checks that the code is still there. reject() only ends the dialog and does
// not destroy it, so callers carry on with their refresh after this returns; the refresh methods
// therefore have to cope with Code() being null.
EditResult CDlgCode::Run(const std::u16string& name, const Document::Change& change) {
    const EditResult result = ApplyCommand(context_, this, name, change);
    if (!Code()) {
        context_.interaction->ShowMessage(this, u"Error", u"The code is no longer in the class.", MessageIcon::kError,
                                          MessageButtons::kOk);
        reject();
    }
    return result;
}

void CDlgCode::ShowAll() {
    CAttrCode* code = Code();
    if (!code) return;
    max_stack_->setText(QString::number(code->MaxStack()));
    max_locals_->setText(QString::number(code->MaxLocals()));
    ShowCounts();
    // The selected row is read before the refill, so the selection stays at the same position,
    // though another entry may stand there by then.
    FillExceptions(exception_list_->SelectedRow());
    FillAttributes();
}

void CDlgCode::ShowCounts() {
    CAttrCode* code = Code();
    if (!code) return;
    code_length_->setText(QString::number(code->Code().size()));
    exceptions_count_->setText(QString::number(code->Exceptions().size()));
    attributes_count_->setText(QString::number(code->Attributes().size()));
}

void CDlgCode::EditMaxValue(bool stack) {
    CAttrCode* code = Code();
    if (!code) return;
    const std::uint16_t current = stack ? code->MaxStack() : code->MaxLocals();
    std::optional<std::uint32_t> value = EditDecimalValue(context_, this, current);
    if (!value) return;
    const auto stored = static_cast<std::uint16_t>(*value);  // at most kMaxU2Value
    Run(ChangeMaxValueName(stack, OwnerText()), SetMaxValueChange(location_, stack, stored));
    // Reads the value back instead of showing `stored`, so the field matches the class even when
    // the command failed.
    if (CAttrCode* now = Code()) {
        (stack ? max_stack_ : max_locals_)->setText(QString::number(stack ? now->MaxStack() : now->MaxLocals()));
    }
}

void CDlgCode::FillExceptions(int select_row) {
    CAttrCode* code = Code();
    exception_rows_ = code ? ExceptionTableRows(code->Exceptions(), context_.document.Class()->Pool())
                           : std::vector<ExceptionTableRow>();
    exception_model_->Reset();
    exception_list_->FitColumns();
    // The selection comes after the reset, when the new rows exist. With 3 rows, row 3 is past the
    // end and becomes -1, no selection. The size is cast to int because in an unsigned comparison
    // a `select_row` of -1 would count as huge.
    exception_list_->SelectRow(select_row < static_cast<int>(exception_rows_.size()) ? select_row : -1);
}

void CDlgCode::FillAttributes() {
    CAttrCode* code = Code();
    attribute_rows_ =
        code ? AttributeListRows(code->Attributes(), context_.document.Class()->Pool()) : std::vector<std::u16string>();
    attribute_model_->Reset();
}

std::optional<std::size_t> CDlgCode::SelectedException() const {
    const int row = exception_list_->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= exception_rows_.size()) return std::nullopt;
    return static_cast<std::size_t>(row);
}

void CDlgCode::RunCommand(int command) {
    CAttrCode* code = Code();
    if (!code) return;
    switch (command) {
        case command::kExceptionEdit: EditSelectedException(); break;
        // The menu has no range to offer, so the entry starts out as 0 to 0; the listing's signal
        // reaches the same method with its own offsets.
        case command::kExceptionAdd: AddException(0, 0); break;
        case command::kExceptionDelete: DeleteSelectedException(); break;
        case command::kExceptionMoveUp: MoveSelectedException(true); break;
        case command::kExceptionMoveDown: MoveSelectedException(false); break;
        case command::kAttributeEdit:
            // `code` may be out of date once the helper returns, so nothing uses it afterwards;
            // ShowAll looks the attribute up again.
            EditAttribute(context_, this, SelectedAttribute(*attribute_list_, code->Attributes()));
            ShowAll();
            break;
        case command::kAttributeView:
            ViewAttribute(context_, this, SelectedAttribute(*attribute_list_, code->Attributes()));
            break;
        case command::kAttributeAdd:
            AddAttribute(context_, this, code->Attributes());
            ShowAll();
            break;
        case command::kAttributeDelete: DeleteSelectedAttribute(); break;
        default: break;
    }
}

namespace {

// The entry editor works on a copy, so that the table changes only through the command.
exception_entry EntryCopy(const CClassFile& klass, const ExceptionEntryValues& values) {
    return exception_entry(klass.logger(), &klass.Pool(), values.start_pc, values.end_pc, values.handler_pc,
                           values.catch_type);
}

}  // namespace

void CDlgCode::EditSelectedException() {
    std::optional<std::size_t> position = SelectedException();
    CAttrCode* code = Code();
    if (!position || !code) return;
    // The position was checked against the rows on screen, not against this table. It fits only as
    // long as every change to the table is followed by FillExceptions.
    exception_entry entry = EntryCopy(*context_.document.Class(), ValuesOf(*code->Exceptions()[*position]));
    if (!EditException(context_, this, entry)) return;
    Run(ExceptionTableEditName(ExceptionTableEdit::kEdit, *position, OwnerText()),
        SetExceptionChange(location_, *position, ValuesOf(entry)));
    FillExceptions(static_cast<int>(*position));
}

// Starts a new entry from the given range, with handler offset 0 and catch type 0, which in the
// class file format catches any exception. The class changes only if the editor is confirmed.
void CDlgCode::AddException(std::size_t start, std::size_t end) {
    if (!Code()) return;
    // Offsets come from a code of at most 65,535 bytes.
    exception_entry entry = EntryCopy(*context_.document.Class(),
                                      {static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end), 0, 0});
    if (!EditException(context_, this, entry)) return;
    // The new entry is expected at the end of the table: with 3 rows it becomes row 3, the number
    // used both for the command name and for the selection. A failed command returns early and
    // leaves the rows and the selection alone.
    const std::size_t position = exception_rows_.size();
    if (Run(ExceptionTableEditName(ExceptionTableEdit::kAdd, position, OwnerText()),
            AddExceptionChange(location_, ValuesOf(entry))) == EditResult::kFailed) {
        return;
    }
    ShowCounts();
    FillExceptions(static_cast<int>(position));
}

void CDlgCode::DeleteSelectedException() {
    std::optional<std::size_t> position = SelectedException();
    if (!position) return;
    Run(ExceptionTableEditName(ExceptionTableEdit::kDelete, *position, OwnerText()),
        DeleteExceptionChange(location_, *position));
    ShowCounts();
    // Nothing stays selected, so a repeated delete finds no position and does nothing until a row
    // is picked.
    FillExceptions(-1);
}

// The order of the table matters to the program being edited: the JVM takes the first entry that
// covers the instruction and matches the exception.
void CDlgCode::MoveSelectedException(bool up) {
    std::optional<std::size_t> position = SelectedException();
    // Stops at both ends, which also keeps `other` from wrapping below 0: with 3 rows, row 0
    // cannot go up and row 2 cannot go down.
    if (!position || (up ? *position == 0 : *position + 1 >= exception_rows_.size())) return;
    const std::size_t other = up ? *position - 1 : *position + 1;
    const EditResult result = Run(
        ExceptionTableEditName(up ? ExceptionTableEdit::kMoveUp : ExceptionTableEdit::kMoveDown, *position, OwnerText()),
        MoveExceptionChange(location_, *position, up));
    // The selection follows the moved entry, so it can be moved again at once; after a failure it
    // stays where it was. The counts need no refresh, since a move keeps the number of entries.
    FillExceptions(static_cast<int>(result == EditResult::kFailed ? *position : other));
}

void CDlgCode::DeleteSelectedAttribute() {
    const int row = attribute_list_->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= attribute_rows_.size()) return;
    const auto position = static_cast<std::size_t>(row);
    // The row number serves as the attribute's index, so the rows must keep the order of the
    // attributes. The row's text goes into the command name before FillAttributes replaces it.
    Run(DeleteCodeAttributeName(attribute_rows_[position], OwnerText()), DeleteCodeAttributeChange(location_, position));
    FillAttributes();
    ShowCounts();
}

// Translates the reference into a location once and does not use `code` after that, because edits
// made in the dialog may invalidate it. Without a class, or when the code is not found in it, no
// dialog opens. The dialog lives on the stack, so RunDialog has to return only after it is closed.
void EditCode(AppContext& context, QWidget* owner, CAttrCode& code) {
    std::optional<CodeLocation> location;
    if (const CClassFile* klass = context.document.Class()) location = LocateCode(*klass, code);
    if (!location) return;
    CDlgCode dialog(context, *location, owner);
    context.interaction->RunDialog(ModalOf(dialog));
}

}  // namespace vel
