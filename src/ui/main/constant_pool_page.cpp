/*
 * Lists the constant pool of the loaded class, filtered and searched, and runs the commands on its
 * entries. Refresh rebuilds row_to_index_, the map from list rows to pool indexes, and the model's
 * callbacks read each row's text from the pool through that map. The buttons, double click, Enter
 * and the context menu all lead to RunCommand, whose handlers turn the selected row back into a
 * pool index with SelectedIndex. The map goes stale when the pool changes, so handlers that change
 * the class call Refresh before they emit classChanged.
 */
#include "ui/main/constant_pool_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <string>

#include "model/constant_pool.h"
#include "text/constant_pool_list.h"
#include "text/constant_text.h"
#include "ui/common/clipboard.h"
#include "ui/common/font.h"
#include "ui/common/keys.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/common/row_text_model.h"
#include "ui/editors/add_constant_dialog.h"
#include "ui/editors/edit_constant.h"
#include "ui/main/decrypt_dialogs.h"
#include "ui/main/list_window.h"

namespace vel {

namespace {

// The rows start below the buttons, the check boxes and the two labelled boxes.
constexpr int kListTop = 40;
constexpr int kLabelTop = 2;
constexpr int kBoxTop = 16;
constexpr int kMinBoxWidth = 180;
constexpr int kBoxHeight = 22;

}  // namespace

ConstantPoolPage::ConstantPoolPage(AppContext& context, QWidget* parent)
    : ClassPage(context, parent),
      model_(new RowTextModel(
          [this] { return static_cast<int>(row_to_index_.size()); },
          [this, row = std::u16string()](int r) mutable -> std::u16string_view {
              // The returned view points into `row`, a buffer the callback owns and reuses, so a
              // row's text is good only until the next row is asked for.
              const ConstantPool* pool = Pool();
              if (!pool) return {};
              PoolRowText(*pool, row_to_index_[static_cast<std::size_t>(r)],
                          this->context().settings.flags.cp_hex_indexes, row);
              return row;
          },
          this)),
      list_(new ListView(this)),
      edit_button_(new QPushButton(QStringLiteral("Edit item"), this)),
      add_button_(new QPushButton(QStringLiteral("Add Item"), this)),
      references_button_(new QPushButton(QStringLiteral("Show Refs"), this)),
      hex_indexes_(new QCheckBox(QStringLiteral("Hex indexes"), this)),
      case_sensitive_(new QCheckBox(QStringLiteral("Case sensitive search"), this)),
      search_label_(new QLabel(QStringLiteral("Active search:"), this)),
      search_(new QLineEdit(this)),
      filter_label_(new QLabel(QStringLiteral("Object filter:"), this)),
      filter_(new QComboBox(this)),
      menu_(CreateContextMenu("cp_menu", this)) {
    list_->setModel(model_);
    list_->setFont(FontFromSpec(context.settings.font()));
    // Refresh passes the drop-down position to FilterTagAt, so the items must stay in the order of
    // this table.
    for (const ConstantKindFilter& kind : kConstantKindFilters) filter_->addItem(ToQString(kind.label));
    filter_->setCurrentIndex(0);
    // As wide as its longest kind ("CONSTANT_InvokeDynamic") in the style and font in use.
    filter_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Measured after the items are added, since the size hint depends on them. The search box uses
    // the same width: if the longest kind needs 210 pixels, both boxes are 210 wide instead of
    // 180.
    box_width_ = std::max(kMinBoxWidth, filter_->sizeHint().width());
    hex_indexes_->setChecked(context.settings.flags.cp_hex_indexes);
    case_sensitive_->setChecked(context.settings.flags.cp_case_sensitive);

    int x = 0;
    // Buttons 80 wide at steps of 84 start at 0, 84 and 168, which leaves gaps of 4.
    for (QPushButton* button : {edit_button_, add_button_, references_button_}) {
        button->setGeometry(x, 0, 80, 20);
        x += 84;
    }
    hex_indexes_->setGeometry(0, 21, 110, 18);
    case_sensitive_->setGeometry(114, 21, 170, 18);

    connect(edit_button_, &QPushButton::clicked, this, [this] { RunCommand(command::kCpEditItem); });
    connect(add_button_, &QPushButton::clicked, this, [this] { RunCommand(command::kCpAddItem); });
    connect(references_button_, &QPushButton::clicked, this, [this] { RunCommand(command::kCpShowReferences); });
    // `clicked` reports the user's action only; a setChecked from code would not write the
    // setting. The flag is stored before Refresh, which reads it from the settings.
    connect(hex_indexes_, &QCheckBox::clicked, this, [this](bool checked) {
        this->context().settings.flags.cp_hex_indexes = checked;
        Refresh();
    });
    connect(case_sensitive_, &QCheckBox::clicked, this, [this](bool checked) {
        this->context().settings.flags.cp_case_sensitive = checked;
        Refresh();
    });
    // Only the user's choice refreshes: filling the drop-down list must not.
    connect(filter_, &QComboBox::activated, this, [this] { Refresh(); });
    // Unlike `activated` above, textChanged also fires when code changes the text, which is why
    // ShowPlace blocks it while clearing the search.
    connect(search_, &QLineEdit::textChanged, this, [this] { Refresh(); });
    connect(list_, &ListView::doubleClickReported, this, [this](int row) {
        if (row >= 0) RunCommand(command::kCpEditItem);
    });
    // Enter on a row edits it, as a double click does.
    connect(list_, &ListView::keyOffered, this, [this](QKeyEvent* event, bool* handled) {
        // Other keys, and Enter with no row selected, return with `handled` untouched, so they are
        // not claimed by the page.
        if (!IsEnterKey(*event) || list_->SelectedRow() < 0) return;
        *handled = true;
        RunCommand(command::kCpEditItem);
    });
    connect(list_, &ListView::rightClicked, this, &ConstantPoolPage::ShowContextMenu);
    connect(menu_, &QMenu::triggered, this, [this](QAction* action) { RunCommand(action->data().toInt()); });
}

// Null when no class is loaded. The pool is looked up on each call, so no pointer to it is kept
// from one class to the next.
const ConstantPool* ConstantPoolPage::Pool() const {
    const auto& klass = context().document.Class();
    return klass ? &klass->Pool() : nullptr;
}

void ConstantPoolPage::Refresh() {
    // Selection and scroll position are read first, because resetting the model loses both.
    const int selected = list_->SelectedRow();
    const int top = list_->TopRow();
    const std::u16string search = ToU16(search_->text());
    const AppSettings::Flags& flags = context().settings.flags;
    // Cleared before the pool is looked up, so the list ends up empty when no class is loaded.
    row_to_index_.clear();
    if (const ConstantPool* pool = Pool()) {
        row_to_index_ = ListPoolRows(*pool, {.filter_tag = FilterTagAt(filter_->currentIndex()),
                                             .search = search,
                                             .case_sensitive = flags.cp_case_sensitive,
                                             .hex_indexes = flags.cp_hex_indexes});
    }
    // The model counts and reads its rows through row_to_index_, so it is reset only once the map
    // is complete.
    model_->Reset();
    // The same row number again, which may now be another entry or no row at all.
    list_->SelectRow(selected);
    list_->ScrollToTopRow(top);
}

void ConstantPoolPage::ShowPlace(const ReferencePlace& place) {
    if (!place.constant) return;
    auto row = std::find(row_to_index_.begin(), row_to_index_.end(), *place.constant);
    // The filter and the search are given up only when they hide the wanted entry. With the filter
    // on one kind and a place of another kind, the first lookup fails, both are cleared, and the
    // lookup is repeated on the full list.
    if (row == row_to_index_.end()) {
        filter_->setCurrentIndex(0);
        {
            // setCurrentIndex does not emit `activated`, but clearing the edit emits textChanged.
            // Blocking that leaves the single Refresh below instead of two.
            const QSignalBlocker quiet(search_);
            search_->clear();
        }
        Refresh();
        row = std::find(row_to_index_.begin(), row_to_index_.end(), *place.constant);
    }
    if (row == row_to_index_.end()) return;
    list_->ShowRow(static_cast<int>(row - row_to_index_.begin()));
}

// Empty without a class or when the selected row stands for no entry; the command handlers then do
// nothing.
std::optional<std::uint16_t> ConstantPoolPage::SelectedIndex() const {
    const ConstantPool* pool = Pool();
    if (!pool) return std::nullopt;
    return PoolIndexOfRow(row_to_index_, *pool, list_->SelectedRow());
}

void ConstantPoolPage::RunCommand(int command) {
    // This check lets CopyText and the decrypt handlers dereference the class without testing it
    // again, so they must be reached through here.
    if (!context().document.Class()) return;
    switch (command) {
    case command::kCpShowReferences:
        ShowReferences();
        break;
    case command::kCpCopyText:
        CopyText();
        break;
    case command::kCpEditItem:
        EditItem();
        break;
    case command::kCpAddItem:
        AddItem();
        break;
    case command::kCpRunPythonScript:
        DecryptSelected();
        break;
    case command::kCpRunPythonScriptOnAll:
        DecryptAll();
        break;
    default:
        break;
    }
}

// What is greyed depends on the selection and the Python version in the settings, so it is worked
// out each time the menu opens. FindCommand's result is tested for null before use.
void ConstantPoolPage::ShowContextMenu(const QPoint& global) {
    PoolMenuGreying greyed;
    if (const ConstantPool* pool = Pool()) {
        greyed = PoolMenuGreyed(*pool, SelectedIndex(), context().settings.python_version());
    }
    if (QAction* run = FindCommand(*menu_, command::kCpRunPythonScript)) run->setEnabled(!greyed.run_script);
    if (QAction* run_on_all = FindCommand(*menu_, command::kCpRunPythonScriptOnAll)) {
        run_on_all->setEnabled(!greyed.run_script_on_all);
    }
    menu_->popup(global);
}

void ConstantPoolPage::ShowReferences() {
    std::optional<std::uint16_t> index = SelectedIndex();
    if (!index) return;
    ListWindow::ForReferences(context(), *index, this)->open();
}

void ConstantPoolPage::EditItem() {
    std::optional<std::uint16_t> index = SelectedIndex();
    if (!index) return;
    EditConstant(context(), this, *index);
    // Whatever the editor did, this page, the others and the title show the class as it is now.
    Refresh();
    emit classChanged();
}

void ConstantPoolPage::AddItem() {
    // Taken before the dialog runs, as the mark that tells new entries from old. If the size was
    // 40, entries at index 40 and above are new.
    const std::size_t size_before = Pool() ? Pool()->size() : 0;
    const bool added = AddConstant(context(), this);
    Refresh();
    // The new entry (the first slot beyond the old pool that the list shows) is selected.
    auto row = std::find_if(row_to_index_.begin(), row_to_index_.end(),
                            [size_before](std::uint16_t index) { return index >= size_before; });
    // If the filter or the search hides the new entries, no row is found and the selection stays
    // as Refresh left it.
    if (added && row != row_to_index_.end()) list_->ShowRow(static_cast<int>(row - row_to_index_.begin()));
    emit classChanged();
}

void ConstantPoolPage::CopyText() {
    std::optional<std::uint16_t> index = SelectedIndex();
    if (!index) return;
    // An entry that yields no text leaves the clipboard as it was.
    if (std::optional<std::u16string> text = ConstantEntryText(context().document.Class()->Pool(), *index, true)) {
        CopyTextToClipboard(*text);
    }
}

void ConstantPoolPage::DecryptSelected() {
    std::optional<std::uint16_t> index = SelectedIndex();
    if (!index) return;
    ConstantPool& pool = context().document.Class()->Pool();
    // A String is decrypted through the Utf8 constant it points at.
    std::size_t utf8_index = *index;
    // A String at index 12 whose value is 7 leads to the Utf8 at index 7. Other constants that
    // point at the same Utf8 share whatever is changed in it.
    if (const auto* string = ConstantAs<CONSTANT_U16_info>(pool, *index, kTagString)) utf8_index = string->Value();
    // The static_cast below checks nothing at run time, so this test is what ensures that the
    // entry is a Utf8. Selecting another kind of constant ends here.
    if (!Utf8At(pool, utf8_index)) return;
    CDlgPythonStringDecrypt dialog(context(), static_cast<CONSTANT_Utf8_info&>(*pool[utf8_index]), this);
    // A result of 0 is QDialog::Rejected, taken to mean that nothing changed, so neither this page
    // nor the others are refreshed.
    if (RunDecrypter(dialog) == 0) return;
    Refresh();
    emit classChanged();
}

void ConstantPoolPage::DecryptAll() {
    CDlgPythonMultiDecrypt dialog(context(), this);
    if (RunDecrypter(dialog) == 0) return;
    Refresh();
    emit classChanged();
}

// The dialogs passed in live on their caller's stack, so the run must be over when RunDialog
// returns. The focus goes back to the list whatever the result was.
int ConstantPoolPage::RunDecrypter(QDialog& dialog) {
    const int result = context().interaction->RunDialog(ModalOf(dialog));
    // The decrypter may close right after its own preview, and then nothing gets the keyboard
    // back by itself: the window and the list that opened it take it.
    window()->activateWindow();
    list()->setFocus(Qt::OtherFocusReason);
    return result;
}

void ConstantPoolPage::resizeEvent(QResizeEvent* event) {
    ClassPage::resizeEvent(event);
    const int w = width();
    // The lower bound keeps the height from going negative when the page is shorter than the 40
    // pixels above the list.
    list_->setGeometry(0, kListTop, w, std::max(0, height() - kListTop));
    filter_->setGeometry(w - box_width_, kBoxTop, box_width_, kBoxHeight);
    filter_label_->setGeometry(w - box_width_, kLabelTop, box_width_, 14);
    // Places the search box 4 pixels to the left of the filter. With a page 800 wide and boxes of
    // 180, the filter starts at 620 and the search box covers 436 to 616.
    const int search_x = w - 2 * box_width_ - 4;
    search_->setGeometry(search_x, kBoxTop, box_width_, kBoxHeight);
    search_label_->setGeometry(search_x, kLabelTop, box_width_, 14);
}

}  // namespace vel
