/*
 * Shows the fields or the methods of the open class in a list, with the details, attribute names
 * and attribute text of the selected one, and runs the commands that edit them. Each list is a
 * view over a string vector of the page, so a refill changes the vector, resets its model and then
 * sets the selection. Data flows one way: the member row decides details and attribute names, the
 * attribute row decides the text lines. While filling_ is set the selection handlers do nothing,
 * and the code that set it calls the next step itself. After an edit everything is fetched again
 * by row.
 */
#include "ui/main/member_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <limits>

#include "app/apply_command.h"
#include "app/command_names.h"
#include "model/attribute_types.h"
#include "text/attribute_text.h"
#include "text/class_overview.h"
#include "text/constant_text.h"
#include "text/member_details.h"
#include "ui/common/clipboard.h"
#include "ui/common/font.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/common/row_text_model.h"
#include "ui/editors/access_flags_dialog.h"
#include "ui/editors/attribute_list_ops.h"
#include "ui/editors/edit_ref_dialog.h"
#include "ui/editors/edit_ux_dialog.h"

namespace vel {

namespace {

// Where the details sit in the "Info" box (pixels): four labelled boxes at the left, the attribute
// names at the right, the attribute's text below both.
// The labels' column is at least this wide and grows to fit the widest label in the window's font.
constexpr int kMinLabelWidth = 100;
// With these values the four rows start at 20, 48, 76 and 104. The last box ends at 126, above the
// text list at 160; another row or a larger pitch has to keep that gap.
constexpr int kRowTop = 20;
constexpr int kRowPitch = 28;
constexpr int kBoxHeight = 22;
constexpr int kButtonWidth = 28;
constexpr int kPropertiesLeft = 6;
constexpr int kPropertiesTop = 160;

// In the order of the Detail values: one index serves the label, the text box, the button and the
// value given to EditDetail.
constexpr std::array<const char*, MemberPage::kDetailCount> kDetailLabels{
    "Name:", "Descriptor:", "Access Flags:", "Demangled name:"};

// The model reads `rows` by reference and hands out views into its strings. The vector must
// therefore outlive the model, and every change to it needs a Reset() before the list asks for
// rows again.
RowTextModel* RowsModel(const std::vector<std::u16string>& rows, QObject* parent) {
    return new RowTextModel([&rows] { return static_cast<int>(rows.size()); },
                            [&rows](int row) -> std::u16string_view { return rows[static_cast<std::size_t>(row)]; },
                            parent);
}

// A negative row means no selection and fails the first test; a row equal to `size` fails the
// second, so an empty list has no valid row.
bool IsRowOf(int row, std::size_t size) { return row >= 0 && static_cast<std::size_t>(row) < size; }

}  // namespace

// Models and widgets get a Qt parent, which deletes them. The info box is itself the parent of a
// label and two lists, so the class must declare it before them: members are initialised in
// declaration order.
MemberPage::MemberPage(AppContext& context, Kind kind, QWidget* parent)
    : ClassPage(context, parent),
      kind_(kind),
      members_model_(RowsModel(member_rows_, this)),
      attributes_model_(RowsModel(attribute_names_, this)),
      properties_model_(RowsModel(properties_, this)),
      members_list_(new ListView(this)),
      details_box_(new QGroupBox(QStringLiteral("Info"), this)),
      attributes_label_(new QLabel(QStringLiteral("Attributes:"), details_box_)),
      attributes_list_(new ListView(details_box_)),
      properties_list_(new ListView(details_box_)),
      members_menu_(CreateContextMenu(kind == Kind::kMethods ? "methods_menu" : "fields_menu", this)),
      attributes_menu_(CreateContextMenu("attributes_menu", this)),
      properties_menu_(CreateContextMenu("attrib_props_menu", this)) {
    // This has to come before the connections below: setModel gives a view a new selection model,
    // and a connection to the earlier one would not hear about selections.
    for (auto [list, model] : {std::pair{members_list_, members_model_}, std::pair{attributes_list_, attributes_model_},
                               std::pair{properties_list_, properties_model_}}) {
        list->setModel(model);
    }
    ApplySettingsFont();
    // Several text lines can be selected at once, for the command that copies the selection.
    properties_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // The widest label plus 14 pixels, but not below the minimum: a text of 80 gives 94 and the
    // column stays at 100, one of 95 gives 109. At 100 a label runs from 6 to 98 and its box
    // starts at 100.
    label_width_ = kMinLabelWidth;
    for (const char* text : kDetailLabels) {
        label_width_ = std::max(label_width_, details_box_->fontMetrics().horizontalAdvance(QString::fromLatin1(text)) + 14);
    }
    for (int i = 0; i < kDetailCount; ++i) {
        const int y = kRowTop + i * kRowPitch;
        auto* label = new QLabel(QString::fromLatin1(kDetailLabels[static_cast<std::size_t>(i)]), details_box_);
        label->setGeometry(6, y, label_width_ - 8, kBoxHeight);
        auto* edit = new QLineEdit(details_box_);
        edit->setReadOnly(true);
        details_[static_cast<std::size_t>(i)] = edit;
        // The declaration is put together from the other values and cannot be edited itself, so
        // its row has no button; resizeEvent gives the free room to its text box.
        if (i != kDeclaration) {
            auto* button = new QPushButton(QStringLiteral("..."), details_box_);
            button->setAutoDefault(false);
            const auto detail = static_cast<Detail>(i);
            connect(button, &QPushButton::clicked, this, [this, detail] { EditDetail(detail); });
            edit_buttons_[static_cast<std::size_t>(i)] = button;
        }
    }

    for (QMenu* menu : {members_menu_, attributes_menu_, properties_menu_}) {
        connect(menu, &QMenu::triggered, this, [this](QAction* action) { RunCommand(action->data().toInt()); });
    }
    // A model reset or a SelectRow from the code also changes the selection. Without the filling_
    // test the details would be rebuilt in the middle of a refill, from a row that is not final
    // yet.
    connect(members_list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!filling_) SelectionChanged();
    });
    connect(attributes_list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!filling_) AttributeSelected(attributes_list_->SelectedRow());
    });
    connect(members_list_, &ListView::rightClicked, members_menu_, [this](const QPoint& at) { members_menu_->popup(at); });
    connect(attributes_list_, &ListView::rightClicked, this, [this](const QPoint& at) { attributes_menu_->popup(at); });
    connect(properties_list_, &ListView::rightClicked, this, [this](const QPoint& at) { properties_menu_->popup(at); });
    // A double click edits an attribute (the member's first, from the member list).
    connect(members_list_, &ListView::doubleClickReported, this, [this] {
        if (Members()) EditAttribute(true);
    });
    for (ListView* list : {attributes_list_, properties_list_}) {
        connect(list, &ListView::doubleClickReported, this, [this] { RunCommand(command::kAttributeEdit); });
    }
}

// Null while no class is open. The list is asked for at each use and not kept, because undo, redo
// or a failed command gives the class new objects and leaves older pointers dangling.
MemberList* MemberPage::Members() {
    if (!context().document.Class()) return nullptr;
    return kind_ == Kind::kMethods ? &context().document.Class()->Methods() : &context().document.Class()->Fields();
}

// The row number is the index in the member list, so rows must stay in the order of the class. The
// range test covers no selection and rows that are older than the class.
field_info* MemberPage::SelectedMember() {
    MemberList* members = Members();
    const int row = members_list_->SelectedRow();
    if (!members || !IsRowOf(row, members->size())) return nullptr;
    return (*members)[static_cast<std::size_t>(row)].get();
}

// Runs at construction and again after the settings were accepted. The detail boxes keep the
// window's font, which the label column was measured with.
void MemberPage::ApplySettingsFont() {
    const QFont settings_font = FontFromSpec(context().settings.font());
    for (ListView* list : {members_list_, attributes_list_, properties_list_}) list->setFont(settings_font);
}

// Keeps the selected row across the rebuild, or takes the first when none was selected. If row 5
// was selected and the class now has 3 members, no row is selected and the details are emptied.
// SelectionChanged is called here because FillMembers suppresses the handler.
void MemberPage::Refresh() {
    if (!Members()) {
        ClearDetails(true);
        return;
    }
    const int selected = members_list_->SelectedRow();
    FillMembers(selected < 0 ? 0 : selected);
    SelectionChanged();
}

// Renders the rows anew and restores selection and scroll position; the top row is read first
// because the reset loses it. Details and attributes are left as they were, so the caller must
// follow with SelectionChanged or fill them itself.
void MemberPage::FillMembers(int select_row) {
    const int top = members_list_->TopRow();
    member_rows_.clear();
    if (MemberList* members = Members()) {
        const ConstantPool& pool = context().document.Class()->Pool();
        member_rows_.reserve(members->size());
        for (const auto& member : *members) member_rows_.push_back(MemberRowText(pool, *member));
    }
    filling_ = true;
    members_model_->Reset();
    // A row that no longer exists leaves no row selected.
    members_list_->SelectRow(select_row);
    members_list_->ScrollToTopRow(top);
    filling_ = false;
}

// `with_members` is false when members exist but none is selected: their rows stay, and only what
// depends on a member is emptied.
void MemberPage::ClearDetails(bool with_members) {
    filling_ = true;
    if (with_members) {
        member_rows_.clear();
        members_model_->Reset();
    }
    attribute_names_.clear();
    attributes_model_->Reset();
    properties_.clear();
    properties_model_->Reset();
    filling_ = false;
    for (QLineEdit* edit : details_) edit->clear();
}

// Rebuilds everything below the member list for the selected row. The text lines are emptied
// before an attribute is chosen, so that a member without attributes does not keep the text of the
// one shown before.
void MemberPage::SelectionChanged() {
    MemberList* members = Members();
    if (!members || members->empty()) {
        ClearDetails(true);
        return;
    }
    const int row = members_list_->SelectedRow();
    if (row < 0) {
        ClearDetails(false);
        return;
    }
    field_info* member = SelectedMember();
    if (!member) return;
    ShowMember(*member);
    FillAttributes(*member);
    properties_.clear();
    properties_model_->Reset();
    if (!member->Attributes().empty()) SelectAttribute(0);
}

// Calls AttributeSelected by hand, so the text is rebuilt even if the row stays the same. It
// passes the row the list really took, not the one asked for: a row that could not be selected
// empties the text.
void MemberPage::SelectAttribute(int row) {
    filling_ = true;
    attributes_list_->SelectRow(row);
    filling_ = false;
    AttributeSelected(attributes_list_->SelectedRow());
}

// Goes as deep as the place is known: member, then attribute, then line of code, stopping at the
// first part that is absent or out of range. Each level must be filled before the next is
// selected: SelectionChanged makes the attribute rows, and AttributeSelected makes the lines that
// the code offset is looked up in.
void MemberPage::ShowPlace(const ReferencePlace& place) {
    MemberList* members = Members();
    if (!members || !place.member || *place.member >= members->size()) return;
    filling_ = true;
    members_list_->ShowRow(static_cast<int>(*place.member));
    filling_ = false;
    SelectionChanged();
    const AttributeList& attributes = (*members)[*place.member]->Attributes();
    if (!place.attribute || *place.attribute >= attributes.size()) return;
    filling_ = true;
    attributes_list_->ShowRow(static_cast<int>(*place.attribute));
    filling_ = false;
    AttributeSelected(static_cast<int>(*place.attribute));
    const auto* code = attributes[*place.attribute]->BodyAs<CAttrCode>();
    if (!code || !place.code_offset) return;
    std::optional<std::size_t> line = CodeLineAt(*code, *place.code_offset);
    if (line && *line < properties_.size()) properties_list_->ShowRow(static_cast<int>(*line));
}

// The form matters because one access bit has different meanings: 0x0040 is volatile on a field
// and bridge on a method.
void MemberPage::ShowMember(const field_info& member) {
    const FlagsForm form = kind_ == Kind::kMethods ? FlagsForm::kMethod : FlagsForm::kOther;
    MemberDetails texts = MakeMemberDetails(context().document.Class()->Pool(), member, form);
    details_[kName]->setText(ToQString(texts.name));
    details_[kDescriptor]->setText(ToQString(texts.descriptor));
    details_[kAccessFlags]->setText(ToQString(texts.access_flags));
    details_[kDeclaration]->setText(ToQString(texts.declaration));
}

// The reset leaves no attribute selected; the caller selects one afterwards, which also renews the
// text.
void MemberPage::FillAttributes(const field_info& member) {
    const ConstantPool& pool = context().document.Class()->Pool();
    attribute_names_ = AttributeListRows(member.Attributes(), pool);
    filling_ = true;
    attributes_model_->Reset();
    filling_ = false;
}

// A row out of range, such as -1 for no selection, gives an empty text. The model is reset in that
// case too, since its rows are gone, and the row width is measured again from the new lines.
void MemberPage::AttributeSelected(int row) {
    properties_.clear();
    field_info* member = SelectedMember();
    if (member && IsRowOf(row, member->Attributes().size())) {
        properties_ = AttributeLines(*member->Attributes()[static_cast<std::size_t>(row)], context().document.Class()->Pool());
    }
    properties_model_->Reset();
    properties_list_->SetRowWidth(properties_list_->MeasureRowWidth(properties_));
}

// The test here covers all commands: AddMember relies on it and uses Members() without a test of
// its own. The field and method numbers share their handlers, where kind_ tells them apart.
void MemberPage::RunCommand(int command) {
    if (!Members()) return;
    switch (command) {
    case command::kMethodAdd:
    case command::kFieldAdd:
        AddMember();
        break;
    case command::kMethodDelete:
    case command::kFieldDelete:
        DeleteMember();
        break;
    case command::kAttributeEdit:
        EditAttribute(false);
        break;
    case command::kAttributeAdd:
        AddAttribute();
        break;
    case command::kAttributeDelete:
        DeleteAttribute();
        break;
    case command::kAttributeView:
        ViewAttribute();
        break;
    case command::kPropsCopySelection:
        CopyProperties(true);
        break;
    case command::kPropsCopyAll:
        CopyProperties(false);
        break;
    default:
        break;
    }
}

// With 65,534 members one more still fits. The member is built before the command starts, because
// the command's name is made from it, and is moved into the list only inside the command.
// Cancelling the choice changes nothing.
void MemberPage::AddMember() {
    // A class holds at most 65,535 members of a kind.
    if (Members()->size() >= 0xFFFF) return;
    CClassFile& klass = *context().document.Class();
    const bool method = kind_ == Kind::kMethods;
    std::optional<RefChoice> chosen =
        EditRef(context(), this, klass.Pool(), method ? RefMode::kMethod : RefMode::kField, 0, nullptr);
    if (!chosen) return;
    auto member = std::make_unique<field_info>(context().logger.get(), &klass.Pool(), 0, chosen->first, chosen->second);
    const std::u16string name = AddName(MemberWhat(klass.Pool(), *member, method));
    const EditResult result = ApplyCommand(context(), OwnerOf(this), name, [this, &member](CClassFile&) {
        Members()->push_back(std::move(member));
        return true;
    });
    // Sent whether or not the command was applied, as a failed one may have replaced the class's
    // objects. With three members before, an applied command leaves four and row 3 is selected.
    emit classChanged();
    // The new member is shown; after a failure the list shows the class as it is.
    const int select = result == EditResult::kApplied ? static_cast<int>(Members()->size()) - 1 : 0;
    FillMembers(select);
    SelectionChanged();
}

// Each case supplies the present value, the editor, the setter and the command's name; the
// comparison and the command are then the same for all. The name is made before the change, so a
// rename is listed under the old name.
void MemberPage::EditDetail(Detail detail) {
    field_info* member = SelectedMember();
    if (!member) return;
    const ConstantPool& pool = context().document.Class()->Pool();
    const bool method = kind_ == Kind::kMethods;
    std::optional<std::uint16_t> value;
    std::uint16_t now = 0;
    void (field_info::*set)(std::uint16_t) = nullptr;
    std::u16string name;
    switch (detail) {
    case kName:
        now = member->NameIndex();
        value = ChooseIndex(context(), this, UxMode::kUtf8, now);
        set = &field_info::SetNameIndex;
        name = RenameName(MemberWhat(pool, *member, method));
        break;
    case kDescriptor:
        now = member->DescriptorIndex();
        value = ChooseIndex(context(), this, UxMode::kUtf8, now);
        set = &field_info::SetDescriptorIndex;
        name = ChangeDescriptorName(MemberWhat(pool, *member, method));
        break;
    case kAccessFlags:
        now = member->AccessFlags();
        value = EditAccessFlags(context(), this, method ? FlagsOwner::kMethod : FlagsOwner::kField, now);
        set = &field_info::SetAccessFlags;
        name = ChangeFlagsName(MemberWhat(pool, *member, method));
        break;
    // The declaration has no value of its own to set.
    default:
        return;
    }
    // Saving the value it had is no command.
    if (!value || *value == now) return;
    // `member` is not used after this call: a failed command may have replaced the object, so the
    // lists are read again by row.
    ApplyCommand(context(), OwnerOf(this), name, [member, set, &value](CClassFile&) {
        (member->*set)(*value);
        return true;
    });
    emit classChanged();
    FillMembers(members_list_->SelectedRow());
    SelectionChanged();
}

// Row and name are taken before the command, because afterwards the member is gone. Deleting row 4
// of five selects row 3; deleting the only member gives row -1, and SelectionChanged then empties
// the page. After a failure the same row is selected again and no message is sent.
void MemberPage::DeleteMember() {
    field_info* member = SelectedMember();
    if (!member) return;
    const int row = members_list_->SelectedRow();
    const std::u16string what = MemberWhat(context().document.Class()->Pool(), *member, kind_ == Kind::kMethods);
    const EditResult result = ApplyCommand(context(), OwnerOf(this), DeleteName(what), [this, row](CClassFile&) {
        Members()->erase(Members()->begin() + row);
        return true;
    });
    emit classChanged();
    if (result == EditResult::kApplied) emit statusMessage(ToQString(DeletedMessage(what)));
    // The member that moved into the row is selected, or the new last one.
    FillMembers(std::min(row, static_cast<int>(Members()->size()) - 1));
    SelectionChanged();
}

// `first` is the double click in the member list, which takes the first attribute whatever the
// attribute list has selected; otherwise the selected attribute is edited.
void MemberPage::EditAttribute(bool first) {
    field_info* member = SelectedMember();
    if (!member) return;
    AttributeList& attributes = member->Attributes();
    if (first && attributes.empty()) return;
    // The Code editor's caption shows whose code it is.
    context().editedMemberName = ConstantEntryText(context().document.Class()->Pool(), member->NameIndex(), false);
    // The vel:: is needed: inside the class the method of the same name hides the free function.
    vel::EditAttribute(context(), this, first ? attributes.front().get() : SelectedAttribute(*attributes_list_, attributes));
    // Cleared as soon as the editor returns, so that the name does not stay in the shared context
    // for an editor opened from elsewhere.
    context().editedMemberName.reset();
    // The editors may have changed the names the lists show, and a command that failed has given
    // the class new objects: everything is fetched again.
    ShowChangedAttributes(attributes_list_->SelectedRow());
}

// The largest int stands for "the last row": ShowChangedAttributes limits it to the list, so with
// four attributes after the addition it becomes row 3. If nothing was added, the earlier row is
// shown again.
void MemberPage::AddAttribute() {
    field_info* member = SelectedMember();
    if (!member) return;
    const int row = attributes_list_->SelectedRow();
    const bool added = vel::AddAttribute(context(), this, member->Attributes());
    // The new attribute, the last of the list, is shown.
    ShowChangedAttributes(added ? std::numeric_limits<int>::max() : row);
}

// The row is read before the command changes the list. Without a deletion there is no name, so no
// message is sent, but the lists are still refilled.
void MemberPage::DeleteAttribute() {
    field_info* member = SelectedMember();
    if (!member) return;
    const int row = attributes_list_->SelectedRow();
    std::optional<std::u16string> what = DeleteAttributeCommand(context(), this, *attributes_list_, member->Attributes());
    if (what) emit statusMessage(ToQString(DeletedMessage(*what)));
    // The attribute that moved into the row is shown, or the new last one: never the text of the
    // attribute that is gone.
    ShowChangedAttributes(row);
}

// The common end of the attribute commands. It fills details and attributes itself instead of
// calling SelectionChanged, which would jump back to the first attribute. Only when no member is
// left selected does SelectionChanged clear the page.
void MemberPage::ShowChangedAttributes(int attribute_row) {
    emit classChanged();
    FillMembers(members_list_->SelectedRow());
    field_info* member = SelectedMember();
    if (!member) {
        SelectionChanged();
        return;
    }
    ShowMember(*member);
    FillAttributes(*member);
    // Deleting row 2 of three leaves a last row of 1, which is then shown. Without attributes it
    // is -1, so no row is selected and the text is emptied.
    const int last = static_cast<int>(member->Attributes().size()) - 1;
    SelectAttribute(attribute_row < 0 ? attribute_row : std::min(attribute_row, last));
}

void MemberPage::ViewAttribute() {
    field_info* member = SelectedMember();
    if (!member) return;
    vel::ViewAttribute(context(), this, SelectedAttribute(*attributes_list_, member->Attributes()));
}

// When the list returns no text, the clipboard keeps what it had.
void MemberPage::CopyProperties(bool selected_only) {
    if (std::optional<std::u16string> text = properties_list_->RowsText(selected_only)) CopyTextToClipboard(*text);
}

// Places the children by hand, as the page has no layout. At a height of 600 the member list takes
// 200 and the info box 396 from 204 on, ending at the page's edge. The max(0, ...) calls keep
// sizes from going negative in a small window.
void MemberPage::resizeEvent(QResizeEvent* event) {
    ClassPage::resizeEvent(event);
    const int w = width();
    const int list_height = height() / 3;
    members_list_->setGeometry(0, 0, w, list_height);
    const int details_height = std::max(0, height() * 2 / 3 - 4);
    details_box_->setGeometry(0, list_height + 4, w, details_height);

    // At a width of 800 with a label column of 100, a box with a button is 268 wide and the button
    // runs from 372 to 400, the middle. The declaration, without a button, gets 300.
    const int half = w / 2;
    for (int i = 0; i < kDetailCount; ++i) {
        const int y = kRowTop + i * kRowPitch;
        QPushButton* button = edit_buttons_[static_cast<std::size_t>(i)];
        const int edit_width = std::max(0, half - label_width_ - (button ? kButtonWidth + 4 : 0));
        details_[static_cast<std::size_t>(i)]->setGeometry(label_width_, y, edit_width, kBoxHeight);
        if (button) button->setGeometry(label_width_ + edit_width + 4, y, kButtonWidth, kBoxHeight);
    }
    attributes_label_->setGeometry(half + 8, kRowTop - 4, 120, 16);
    // 120 high from 34 on, so it ends 6 pixels above the text list.
    attributes_list_->setGeometry(half + 8, kRowTop + 14, std::max(0, w - half - 14),
                                  kPropertiesTop - kRowTop - 20);
    // The 166 is the list's top at 160 plus a margin of 6 below: in a box of 396 it is 230 high
    // and ends at 390.
    properties_list_->setGeometry(kPropertiesLeft, kPropertiesTop, std::max(0, w - 12),
                                  std::max(0, details_height - 166));
}

}  // namespace vel
