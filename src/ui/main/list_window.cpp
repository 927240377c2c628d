/*
 * Shows rows of text in a searchable window, filled by one of three factories: the references to a
 * constant, the lines of an attribute, or a plain report. The rows are fixed at construction and
 * the list model reads them from rows_ on demand. Searches go through FindListRow, with
 * SearchedRows as its view of the list and the selection as the only search position kept. In the
 * references mode paths_ runs parallel to rows_, and a double click or Enter leads to the place in
 * the main window.
 */
#include "ui/main/list_window.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "text/attribute_text.h"
#include "text/list_row_search.h"
#include "text/list_text.h"
#include "text/reference_path_text.h"
#include "text/references_search.h"
#include "text/utf8_text.h"
#include "ui/common/clipboard.h"
#include "ui/common/font.h"
#include "ui/common/keys.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/common/row_text_model.h"
#include "ui/main/main_window.h"

namespace vel {

namespace {

// The list as the row search sees it.
class SearchedRows final : public SearchableList {
public:
    SearchedRows(ListView& list, const std::vector<std::u16string>& rows) : list_(list), rows_(rows) {}

    std::size_t RowCount() const override { return rows_.size(); }
    std::u16string_view RowText(std::size_t row) override { return rows_[row]; }
    std::optional<std::size_t> FirstSelectedRow() const override {
        // The smallest row is looked for because selectedRows() promises no order: for a selection
        // reported as 7, 3, 5 the result is 3.
        std::optional<std::size_t> first;
        for (const QModelIndex& index : list_.selectionModel()->selectedRows()) {
            auto row = static_cast<std::size_t>(index.row());
            if (!first || row < *first) first = row;
        }
        return first;
    }
    void ClearSelection() override { list_.selectionModel()->clearSelection(); }

private:
    // Both are borrowed from the window; Search builds this object anew for one search.
    ListView& list_;
    const std::vector<std::u16string>& rows_;
};

constexpr int kMargin = 4;

}  // namespace

ListWindow* ListWindow::ForReferences(AppContext& context, std::uint16_t index, QWidget* parent) {
    // Stays empty when no class is open; the window then has no rows, and the caption is made from
    // the empty result.
    std::optional<References> found;
    if (context.document.Class()) found = FindReferences(*context.document.Class(), index);
    std::vector<std::u16string> rows;
    std::vector<std::u16string> paths;
    if (found) {
        // Text and path are pushed together, so row n of the list belongs to paths_[n]. GoToRow
        // relies on this.
        for (ReferenceRow& row : ReferenceRows(*context.document.Class(), *found)) {
            rows.push_back(std::move(row.text));
            paths.push_back(std::move(row.path));
        }
    }
    auto* window = new ListWindow(context, Mode::kReferences, std::move(rows), parent);
    window->paths_ = std::move(paths);
    window->setWindowTitle(ToQString(ReferencesCaption(found)));
    return window;
}

ListWindow* ListWindow::ForAttribute(AppContext& context, const attribute_info& attribute, QWidget* parent) {
    std::u16string caption;
    std::vector<std::u16string> rows;
    // Without a pool neither names nor lines can be resolved, so the window opens with an empty
    // caption and no rows. A name index that gives no Utf8 constant leaves only the caption empty.
    if (const ConstantPool* pool = attribute.pool()) {
        if (const CONSTANT_Utf8_info* name = Utf8At(*pool, attribute.NameIndex())) AppendUtf8Text(caption, *name);
        rows = AttributeLines(attribute, *pool);
    }
    auto* window = new ListWindow(context, Mode::kAttribute, std::move(rows), parent);
    window->setWindowTitle(ToQString(caption));
    return window;
}

ListWindow* ListWindow::ForText(AppContext& context, std::u16string_view text, QWidget* parent) {
    auto* window = new ListWindow(context, Mode::kPlainText, ReportRows(text), parent);
    window->setWindowTitle(QString());
    // Measured from the window's own rows_, after construction, since the list must exist first.
    window->list_->SetRowWidth(window->list_->MeasureRowWidth(window->rows_));
    return window;
}

ListWindow::ListWindow(AppContext& context, Mode mode, std::vector<std::u16string> rows, QWidget* parent)
    : QDialog(parent),
      context_(context),
      mode_(mode),
      rows_(std::move(rows)),
      model_(new RowTextModel([this] { return static_cast<int>(rows_.size()); },
                              [this](int row) -> std::u16string_view { return rows_[static_cast<std::size_t>(row)]; },
                              this)),
      list_(new ListView(this)),
      search_(new QLineEdit(this)),
      case_sensitive_(new QCheckBox(QStringLiteral("Case sensitive"), this)),
      copy_menu_(CreateContextMenu("attrib_props_menu", this)) {
    // The window deletes itself when closed, so whoever calls a factory must not keep the pointer
    // beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    setMinimumSize(400, 200);
    resize(600, 400);

    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setModel(model_);
    // Attribute lines and reports use the font from the settings; references keep the list's
    // default.
    if (mode_ != Mode::kReferences) list_->setFont(FontFromSpec(context_.settings.font()));

    auto* backward = new QPushButton(QStringLiteral("<"), this);
    auto* forward = new QPushButton(QStringLiteral(">"), this);
    for (QPushButton* button : {backward, forward}) {
        // Enter in the search box must not press them.
        button->setAutoDefault(false);
        button->setFixedWidth(28);
    }
    // Set before toggled is connected below, so that restoring the setting does not start a
    // search.
    case_sensitive_->setChecked(context_.settings.flags.list_case_sensitive);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    layout->addWidget(new QLabel(QStringLiteral("Search:"), this), 0, 0);
    layout->addWidget(search_, 0, 1);
    layout->addWidget(backward, 0, 2);
    layout->addWidget(forward, 0, 3);
    layout->addWidget(case_sensitive_, 0, 4);
    layout->addWidget(list_, 1, 0, 1, 5);
    layout->setColumnStretch(1, 1);

    // textEdited fires for the user's typing only, not for text set by code.
    connect(search_, &QLineEdit::textEdited, this, &ListWindow::SearchTextEdited);
    connect(forward, &QPushButton::clicked, this, &ListWindow::SearchForward);
    connect(backward, &QPushButton::clicked, this, &ListWindow::SearchBackward);
    connect(case_sensitive_, &QCheckBox::toggled, this, &ListWindow::CaseSensitiveToggled);
    connect(list_, &ListView::rightClicked, this, &ListWindow::ShowCopyMenu);
    connect(list_, &ListView::doubleClickReported, this, &ListWindow::GoToRow);
    connect(list_, &ListView::keyOffered, this, &ListWindow::KeyOffered);
    // Any action other than the copy-selection command copies all rows.
    connect(copy_menu_, &QMenu::triggered, this,
            [this](QAction* action) { Copy(action->data().toInt() == command::kPropsCopySelection); });
}

// A negative result means no match and leaves the current row alone. The Select flag adds the
// found row without deselecting others, so clearing is up to the edit handlers and
// SearchedRows::ClearSelection. The buttons keep the selection, which tells FindListRow where the
// last hit was.
void ListWindow::Search(bool backward) {
    std::u16string text = ToU16(search_->text());
    SearchedRows rows(*list_, rows_);
    int found = FindListRow(rows, {.text = text, .case_sensitive = case_sensitive_->isChecked(), .backward = backward});
    if (found >= 0) {
        QModelIndex index = model_->index(found, 0);
        list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select);
        list_->scrollTo(index);
    }
}

void ListWindow::SearchForward() { Search(false); }
void ListWindow::SearchBackward() { Search(true); }

void ListWindow::SearchTextEdited() {
    // With nothing selected FirstSelectedRow is empty, so the changed text is not searched from
    // the previous hit.
    list_->selectionModel()->clearSelection();
    Search(false);
}

void ListWindow::CaseSensitiveToggled(bool checked) {
    // Stored in the shared settings, so the next list window opens with the same choice.
    context_.settings.flags.list_case_sensitive = checked;
    list_->selectionModel()->clearSelection();
    Search(false);
}

void ListWindow::KeyOffered(QKeyEvent* event, bool* handled) {
    // In the other modes Enter is left unhandled, as their rows lead nowhere.
    if (mode_ != Mode::kReferences || !IsEnterKey(*event)) return;
    *handled = true;
    GoToRow(list_->SelectedRow());
}

void ListWindow::GoToRow(int row) {
    // In the other modes paths_ is empty, so every double click ends here. With three paths, rows
    // 0 to 2 pass.
    if (row < 0 || static_cast<std::size_t>(row) >= paths_.size()) return;
    std::optional<ReferencePlace> place = ReferencePlaceOf(paths_[static_cast<std::size_t>(row)]);
    CDlgMain* main = MainWindowOf(context_);
    // Both are checked before closing: a row without a place, or a missing main window, leaves
    // this window open.
    if (!place || !main) return;
    // The window closes first: it is modal, and the place is to be seen and worked on at once.
    accept();
    main->GoToPlace(*place);
}

void ListWindow::ShowCopyMenu(const QPoint& global) { copy_menu_->popup(global); }

void ListWindow::Copy(bool selected_only) {
    // When RowsText gives nothing, the clipboard keeps its content.
    if (std::optional<std::u16string> text = list_->RowsText(selected_only)) CopyTextToClipboard(*text);
}

}  // namespace vel
