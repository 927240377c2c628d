#include "ui/code/code_dialog.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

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

RowTextModel* RowsModel(const std::vector<std::u16string>& rows, QObject* parent) {
    return new RowTextModel([&rows] { return static_cast<int>(rows.size()); },
                            [&rows](int row) -> std::u16string_view { return rows[static_cast<std::size_t>(row)]; },
                            parent);
}

}  // namespace

CDlgCode::CDlgCode(AppContext& context, CAttrCode& code, QWidget* parent)
    : QDialog(parent), context_(context), code_(code) {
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
        connect(menu, &QMenu::triggered, this, [this](QAction* action) {
            if (action->data().isValid()) RunCommand(action->data().toInt());
        });
    }
    connect(exception_list_, &TextTableView::rightClicked, this,
            [this](const QPoint& global) { exception_menu_->popup(global); });
    connect(exception_list_, &TextTableView::doubleClickReported, this, [this] { EditSelectedException(); });
    connect(attribute_list_, &ListView::rightClicked, this, [this](const QPoint& global) { attribute_menu_->popup(global); });
    connect(attribute_list_, &ListView::doubleClickReported, this, [this] {
        RunCommand(HasEditor(*attribute_list_, code_.Attributes()) ? command::kAttributeEdit : command::kAttributeView);
    });

    listing_ = new CDlgCodeEditor(context_, code_, this);
    connect(listing_, &CDlgCodeEditor::codeChanged, this, &CDlgCode::ShowCounts);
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

    max_stack_->setText(QString::number(code_.MaxStack()));
    max_locals_->setText(QString::number(code_.MaxLocals()));
    ShowCounts();
    FillExceptions(-1);
    FillAttributes();
}

void CDlgCode::ShowCounts() {
    code_length_->setText(QString::number(code_.Code().size()));
    exceptions_count_->setText(QString::number(code_.Exceptions().size()));
    attributes_count_->setText(QString::number(code_.Attributes().size()));
}

void CDlgCode::SetModified() {
    if (context_.document.Class()) context_.document.Class()->SetModified();
}

void CDlgCode::EditMaxValue(bool stack) {
    const std::uint16_t current = stack ? code_.MaxStack() : code_.MaxLocals();
    std::optional<std::uint32_t> value = EditDecimalValue(context_, this, current);
    if (!value) return;
    const auto stored = static_cast<std::uint16_t>(*value);  // at most kMaxU2Value
    if (stack) code_.SetMaxStack(stored);
    else code_.SetMaxLocals(stored);
    SetModified();
    (stack ? max_stack_ : max_locals_)->setText(QString::number(stored));
}

void CDlgCode::FillExceptions(int select_row) {
    exception_rows_ = ExceptionTableRows(code_.Exceptions(), context_.document.Class()->Pool());
    exception_model_->Reset();
    exception_list_->FitColumns();
    exception_list_->SelectRow(select_row);
}

void CDlgCode::FillAttributes() {
    attribute_rows_ = AttributeListRows(code_.Attributes(), context_.document.Class()->Pool());
    attribute_model_->Reset();
}

std::optional<std::size_t> CDlgCode::SelectedException() const {
    const int row = exception_list_->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= code_.Exceptions().size()) return std::nullopt;
    return static_cast<std::size_t>(row);
}

void CDlgCode::RunCommand(int command) {
    switch (command) {
        case command::kExceptionEdit: EditSelectedException(); break;
        case command::kExceptionAdd: AddException(0, 0); break;
        case command::kExceptionDelete: DeleteSelectedException(); break;
        case command::kExceptionMoveUp: MoveSelectedException(true); break;
        case command::kExceptionMoveDown: MoveSelectedException(false); break;
        case command::kAttributeEdit:
            EditAttribute(context_, this, SelectedAttribute(*attribute_list_, code_.Attributes()));
            FillAttributes();
            break;
        case command::kAttributeView:
            ViewAttribute(context_, this, SelectedAttribute(*attribute_list_, code_.Attributes()));
            break;
        case command::kAttributeAdd:
            AddAttribute(context_, this, code_.Attributes());
            FillAttributes();
            ShowCounts();
            break;
        case command::kAttributeDelete:
            if (DeleteSelectedAttribute(*attribute_list_, code_.Attributes())) SetModified();
            FillAttributes();
            ShowCounts();
            break;
        default: break;
    }
}

void CDlgCode::EditSelectedException() {
    std::optional<std::size_t> position = SelectedException();
    if (!position) return;
    const int row = exception_list_->SelectedRow();
    if (EditException(context_, this, *code_.Exceptions()[*position])) FillExceptions(row);
}

void CDlgCode::AddException(std::size_t start, std::size_t end) {
    // Offsets come from a code of at most 65,535 bytes.
    auto entry = std::make_unique<exception_entry>(context_.document.Class()->logger(), &context_.document.Class()->Pool(),
                                                   static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end),
                                                   std::uint16_t{0}, std::uint16_t{0});
    if (!EditException(context_, this, *entry)) return;
    code_.Exceptions().push_back(std::move(entry));
    ShowCounts();
    FillExceptions(static_cast<int>(code_.Exceptions().size() - 1));
}

void CDlgCode::DeleteSelectedException() {
    std::optional<std::size_t> position = SelectedException();
    if (!position) return;
    code_.Exceptions().erase(code_.Exceptions().begin() + static_cast<std::ptrdiff_t>(*position));
    SetModified();
    ShowCounts();
    FillExceptions(-1);
}

void CDlgCode::MoveSelectedException(bool up) {
    std::optional<std::size_t> position = SelectedException();
    if (!position) return;
    auto& table = code_.Exceptions();
    if (up ? *position == 0 : *position + 1 >= table.size()) return;
    const std::size_t other = up ? *position - 1 : *position + 1;
    std::swap(table[*position], table[other]);
    SetModified();
    FillExceptions(static_cast<int>(other));
}

void EditCode(AppContext& context, QWidget* owner, CAttrCode& code) {
    CDlgCode dialog(context, code, owner);
    context.interaction->RunDialog(ModalOf(dialog));
}

}  // namespace vel
