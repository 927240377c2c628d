/*
 * Shows the header fields of the open class as read-only text, with its interfaces and attributes
 * in two lists, and turns the "..." buttons, menus and double clicks into edits of the document.
 * Refresh copies what is shown into strings the page owns, and the list models read those vectors
 * by reference. Header and interface edits ask for a value first and then go through ApplyEdit,
 * while attribute edits use shared helpers; both paths end in a new Refresh and classChanged. Menu
 * commands and double clicks enter through RunCommand, whose test for an open class the handlers
 * rely on.
 */
#include "ui/main/overview_page.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/apply_command.h"
#include "app/command_names.h"
#include "text/class_overview.h"
#include "ui/common/clipboard.h"
#include "ui/common/font.h"
#include "ui/common/list_view.h"
#include "ui/common/menu_resources.h"
#include "ui/common/qt_text.h"
#include "ui/common/qt_user_interaction.h"
#include "ui/common/row_text_model.h"
#include "ui/editors/access_flags_dialog.h"
#include "ui/editors/attribute_list_ops.h"
#include "ui/editors/edit_ux_dialog.h"
#include "ui/editors/simple_edit_dec.h"

namespace vel {

namespace {

struct FieldLayout {
    const char* label;
    bool right_aligned;
    bool has_editor;  // a "..." button beside it
};

// The row number doubles as the Field value: the constructor casts it to pick the editor, and
// Refresh fills the texts by the same number. A row moved here must move in the enum and in
// Refresh too, or a label would stand beside another field's value.
constexpr std::array<FieldLayout, OverviewPage::kFieldCount> kFields{{
    {"Magic:", true, false},
    {"Minor version:", true, true},
    {"Major version:", true, true},
    {"Access flags:", false, true},
    {"This class:", false, true},
    {"Super class:", false, true},
    {"Constant Pool count:", true, false},
    {"Interfaces count:", true, false},
    {"Fields count:", true, false},
    {"Methods count:", true, false},
    {"Attributes count:", true, false},
}};

// A 16-bit field from the number editor, which takes 0 to 65,535 only.
std::optional<std::uint16_t> U16(std::optional<std::uint32_t> value) {
    // No value passes through as no value, so a cancelled dialog stays recognisable to the caller.
    // The cast below keeps the low 16 bits, so it relies on the editor's range: 65,536 would
    // become 0.
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

// A class whose interfaces hold index 0 cannot be loaded again: an interface must name a Class.
constexpr std::u16string_view kNullInterfaceMessage =
    u"An interface must be a CONSTANT_Class entry; \"NULL\" cannot be an interface.";

// Both functions refer to the caller's vector and do not copy it, so the vector must outlive the
// model's use of it. The returned text is a view into a string of that vector, which is why a
// change of the rows has to be followed by Reset.
RowTextModel* RowsModel(const std::vector<std::u16string>& rows, QObject* parent) {
    return new RowTextModel([&rows] { return static_cast<int>(rows.size()); },
                            [&rows](int row) -> std::u16string_view { return rows[static_cast<std::size_t>(row)]; },
                            parent);
}

}  // namespace

OverviewPage::OverviewPage(AppContext& context, QWidget* parent)
    : ClassPage(context, parent),
      interfaces_model_(RowsModel(interfaces_, this)),
      attributes_model_(RowsModel(attributes_, this)),
      interfaces_list_(new ListView(this)),
      attributes_list_(new ListView(this)),
      interfaces_menu_(CreateContextMenu("interfaces_menu", this)),
      attributes_menu_(CreateContextMenu("attributes_menu", this)) {
    auto* group = new QGroupBox(QStringLiteral("Class File Overview"), this);
    auto* grid = new QGridLayout(group);
    // Each field takes one grid row: label in column 0, text in column 1 and, where there is an
    // editor, its button in column 2. Column 3 is left for the two lists.
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldLayout& layout = kFields[static_cast<std::size_t>(i)];
        auto* edit = new QLineEdit(group);
        edit->setReadOnly(true);
        if (layout.right_aligned) edit->setAlignment(Qt::AlignRight);
        fields_[static_cast<std::size_t>(i)] = edit;
        grid->addWidget(new QLabel(QString::fromLatin1(layout.label), group), i, 0);
        grid->addWidget(edit, i, 1);
        if (layout.has_editor) {
            auto* button = new QPushButton(QStringLiteral("..."), group);
            button->setFixedWidth(28);
            // Inside a dialog an auto-default button could be pressed by the Enter key; this keeps
            // Enter from opening an editor.
            button->setAutoDefault(false);
            const auto field = static_cast<Field>(i);
            // The field is captured by value because the loop moves on before any click arrives.
            connect(button, &QPushButton::clicked, this, [this, field] { EditField(field); });
            grid->addWidget(button, i, 2);
            editors_[static_cast<std::size_t>(i)] = button;
        }
    }
    const QFont list_font = FontFromSpec(context.settings.font());
    int row = 0;
    // The lists share column 3, each taking half of the field rows. With 11 fields the half is 5:
    // "Implements:" is in row 0 with its list over rows 1 to 4, and "Attributes:" is in row 5 with
    // its list over rows 6 to 9.
    for (auto [label, list, model] : {std::tuple{"Implements:", interfaces_list_, interfaces_model_},
                                      std::tuple{"Attributes:", attributes_list_, attributes_model_}}) {
        list->setModel(model);
        list->setFont(list_font);
        grid->addWidget(new QLabel(QString::fromLatin1(label), group), row, 3);
        grid->addWidget(list, row + 1, 3, kFieldCount / 2 - 1, 1);
        row += kFieldCount / 2;
    }
    // The field texts and the lists share the extra width equally; labels and buttons get none of
    // it.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto* page_layout = new QVBoxLayout(this);
    page_layout->setContentsMargins(0, 0, 0, 0);
    page_layout->addWidget(group);

    for (QMenu* menu : {interfaces_menu_, attributes_menu_}) {
        // Each menu action carries its command number as data, so one handler serves both menus.
        connect(menu, &QMenu::triggered, this, [this](QAction* action) { RunCommand(action->data().toInt()); });
    }
    connect(interfaces_list_, &ListView::rightClicked, this,
            [this](const QPoint& global) { ShowMenu(interfaces_menu_, global); });
    connect(attributes_list_, &ListView::rightClicked, this,
            [this](const QPoint& global) { ShowMenu(attributes_menu_, global); });
    // A double click takes the same way as the menu entry, and so passes the same test for an open
    // class.
    connect(interfaces_list_, &ListView::doubleClickReported, this, [this] { RunCommand(command::kInterfaceEdit); });
    connect(attributes_list_, &ListView::doubleClickReported, this, [this] { RunCommand(command::kAttributeEdit); });
}

// Rebuilds everything the page shows from the document; without a class the texts and both lists
// end up empty. Callers that want a selection set it afterwards, since the models are reset here.
void OverviewPage::Refresh() {
    interfaces_.clear();
    attributes_.clear();
    if (context().document.Class()) {
        ClassOverview overview = MakeClassOverview(*context().document.Class());
        // Pointers spare a copy of the texts. Their order must be that of the Field values, as
        // position i fills box i.
        const std::array<const std::u16string*, kFieldCount> texts{
            &overview.magic,         &overview.minor_version,   &overview.major_version,
            &overview.access_flags,  &overview.this_class,      &overview.super_class,
            &overview.constant_pool_count, &overview.interfaces_count, &overview.fields_count,
            &overview.methods_count, &overview.attributes_count};
        for (std::size_t i = 0; i < texts.size(); ++i) fields_[i]->setText(ToQString(*texts[i]));
        // The lists can be moved out because the overview is not used again, and none of the
        // pointers above refers to them.
        interfaces_ = std::move(overview.interfaces);
        attributes_ = std::move(overview.attributes);
    } else {
        for (QLineEdit* edit : fields_) edit->clear();
    }
    // Reset comes last, when both vectors have their final rows, so that the lists do not read
    // rows that are about to change.
    interfaces_model_->Reset();
    attributes_model_->Reset();
}

void OverviewPage::ShowPlace(const ReferencePlace& place) {
    // An interface position wins over an attribute position. With neither, the place is a header
    // field, and whatever is not "super_class" puts the focus on this class.
    ListView* list = place.interface ? interfaces_list_ : place.attribute ? attributes_list_ : nullptr;
    if (!list) {
        fields_[place.header_field == u"super_class" ? kSuperClass : kThisClass]->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The choice above tests whether a position is present, not its value, so position 0 shows the
    // first row.
    list->ShowRow(static_cast<int>(*(place.interface ? place.interface : place.attribute)));
}

void OverviewPage::RunCommand(int command) {
    if (!context().document.Class()) return;
    switch (command) {
    case command::kInterfaceCopyText:
        CopyInterfaceText();
        break;
    case command::kInterfaceDelete:
        DeleteInterface();
        break;
    case command::kInterfaceAdd:
        AddInterface();
        break;
    case command::kInterfaceEdit:
        EditInterface();
        break;
    case command::kAttributeEdit:
        EditAttribute();
        break;
    case command::kAttributeAdd:
        AddAttribute();
        break;
    case command::kAttributeView:
        ViewAttribute(context(), this, SelectedAttribute(*attributes_list_, context().document.Class()->Attributes()));
        break;
    case command::kAttributeDelete:
        DeleteAttribute();
        break;
    default:
        break;
    }
}

// popup returns at once; the chosen command arrives later through the menu's triggered signal.
void OverviewPage::ShowMenu(QMenu* menu, const QPoint& global) { menu->popup(global); }

void OverviewPage::CopyInterfaceText() {
    // The text comes from the page's own rows, so the copy is exactly what the list shows.
    const int row = interfaces_list_->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= interfaces_.size()) return;
    CopyTextToClipboard(interfaces_[static_cast<std::size_t>(row)]);
}

// Each case reads the current value, offers it in the fitting dialog and picks the setter and the
// command name; one shared tail applies them. Changing major version 52 to 61 ends in
// SetMajorVersion(61), while a cancelled dialog or 52 again leaves the document untouched.
void OverviewPage::EditField(Field field) {
    CClassFile* klass = context().document.Class();
    if (!klass) return;
    std::optional<std::uint16_t> value;
    std::uint16_t now = 0;
    void (CClassFile::*set)(std::uint16_t) = nullptr;
    std::u16string name;
    switch (field) {
    case kMinorVersion:
        now = klass->MinorVersion();
        value = U16(EditDecimalValue(context(), this, now));
        set = &CClassFile::SetMinorVersion;
        name = ChangeName(u"minor version");
        break;
    case kMajorVersion:
        now = klass->MajorVersion();
        value = U16(EditDecimalValue(context(), this, now));
        set = &CClassFile::SetMajorVersion;
        name = ChangeName(u"major version");
        break;
    case kAccessFlags:
        now = klass->AccessFlags();
        value = EditAccessFlags(context(), this, FlagsOwner::kClass, now);
        set = &CClassFile::SetAccessFlags;
        name = ChangeFlagsName(u"class");
        break;
    case kThisClass:
        now = klass->ThisClass();
        value = ChooseIndex(context(), this, UxMode::kClass, now);
        set = &CClassFile::SetThisClass;
        name = ChangeName(u"this class");
        break;
    case kSuperClass:
        now = klass->SuperClass();
        value = ChooseIndex(context(), this, UxMode::kClass, now);
        set = &CClassFile::SetSuperClass;
        name = ChangeName(u"super class");
        break;
    // The magic number and the counts have no editor.
    default:
        return;
    }
    // Saving the value it had is no command.
    if (!value || *value == now) return;
    // The change sets the file it is handed, not the pointer fetched before the dialog opened. It
    // holds the value by reference, so it must not be called after this function has returned.
    ApplyEdit(std::move(name), [set, &value](CClassFile& file) {
        (file.*set)(*value);
        return true;
    });
}

// Refreshes and reports whatever the result, so the page matches the document after a failed
// command too. Callers use the result to decide on a selection or a message, and must select rows
// after this call.
EditResult OverviewPage::ApplyEdit(std::u16string name, const Document::Change& change) {
    const EditResult result = ApplyCommand(context(), OwnerOf(this), name, change);
    Refresh();
    emit classChanged();
    return result;
}

// The chosen Class index for an interface; none when cancelled or when "NULL" was chosen.
std::optional<std::uint16_t> OverviewPage::ChooseInterface(std::uint16_t current) {
    std::optional<std::uint16_t> chosen = ChooseIndex(context(), this, UxMode::kClass, current);
    // Index 0 is reported and then returned as no choice, so callers treat it like a cancelled
    // dialog.
    if (chosen && *chosen == 0) {
        context().interaction->ShowMessage(OwnerOf(this), u"Error", kNullInterfaceMessage, MessageIcon::kError,
                                           MessageButtons::kOk);
        return std::nullopt;
    }
    return chosen;
}

void OverviewPage::AddInterface() {
    // There is no current interface, so the dialog starts from 0; confirming that 0 is refused by
    // ChooseInterface.
    std::optional<std::uint16_t> chosen = ChooseInterface(0);
    if (!chosen) return;
    const EditResult result =
        ApplyEdit(AddName(InterfaceWhat(context().document.Class()->Pool(), *chosen)), [&chosen](CClassFile& file) {
            file.Interfaces().push_back(*chosen);
            return true;
        });
    // The new interface, the last of the list, is selected.
    if (result == EditResult::kApplied) interfaces_list_->SelectRow(static_cast<int>(interfaces_.size()) - 1);
}

void OverviewPage::EditInterface() {
    const auto& interfaces = context().document.Class()->Interfaces();
    const int row = interfaces_list_->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= interfaces.size()) return;
    // Copied before the dialog opens, since both the comparison and the command's name need the
    // old index afterwards.
    const std::uint16_t now = interfaces[static_cast<std::size_t>(row)];
    std::optional<std::uint16_t> chosen = ChooseInterface(now);
    if (!chosen || *chosen == now) return;
    // The list may have been refreshed meanwhile; the position is still the one chosen for.
    ApplyEdit(EditName(InterfaceWhat(context().document.Class()->Pool(), now)), [row, &chosen](CClassFile& file) {
        file.Interfaces()[static_cast<std::size_t>(row)] = *chosen;
        return true;
    });
    // ApplyEdit has reset the list's model, so the row is selected again, whether or not the edit
    // was applied.
    interfaces_list_->SelectRow(row);
}

// Deletes the selected interface and keeps the selection near it. With three interfaces, deleting
// row 2 leaves two, and min(2, 1) selects row 1; deleting the only one gives min(0, -1), which is
// no row.
void OverviewPage::DeleteInterface() {
    const auto& interfaces = context().document.Class()->Interfaces();
    const int row = interfaces_list_->SelectedRow();
    if (row < 0 || static_cast<std::size_t>(row) >= interfaces.size()) return;
    // The description is made first, because the entry it reads is gone after the change and the
    // status message still needs it.
    const std::u16string what = InterfaceWhat(context().document.Class()->Pool(), interfaces[static_cast<std::size_t>(row)]);
    const EditResult result = ApplyEdit(DeleteName(what), [row](CClassFile& file) {
        file.Interfaces().erase(file.Interfaces().begin() + row);
        return true;
    });
    if (result == EditResult::kApplied) emit statusMessage(ToQString(DeletedMessage(what)));
    // The interface that moved into the row is selected, or the new last one.
    interfaces_list_->SelectRow(std::min(row, static_cast<int>(interfaces_.size()) - 1));
}

void OverviewPage::DeleteAttribute() {
    // Read before the command, as Refresh resets the list.
    const int row = attributes_list_->SelectedRow();
    std::optional<std::u16string> what =
        DeleteAttributeCommand(context(), this, *attributes_list_, context().document.Class()->Attributes());
    Refresh();
    emit classChanged();
    if (what) emit statusMessage(ToQString(DeletedMessage(*what)));
    // The limit is the class's present count. If nothing was deleted, row 1 of four stays row 1;
    // after deleting the last of four, min(3, 2) selects the new last one.
    attributes_list_->SelectRow(std::min(row, static_cast<int>(context().document.Class()->Attributes().size()) - 1));
}

void OverviewPage::EditAttribute() {
    const int row = attributes_list_->SelectedRow();
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // function.
    vel::EditAttribute(context(), this, SelectedAttribute(*attributes_list_, context().document.Class()->Attributes()));
    Refresh();
    attributes_list_->SelectRow(row);
    emit classChanged();
}

void OverviewPage::AddAttribute() {
    // Kept for the case that nothing is added, when the earlier selection is put back after the
    // refresh.
    const int row = attributes_list_->SelectedRow();
    const bool added = vel::AddAttribute(context(), this, context().document.Class()->Attributes());
    Refresh();
    // The new attribute, the last of the list, is selected.
    attributes_list_->SelectRow(added ? static_cast<int>(context().document.Class()->Attributes().size()) - 1 : row);
    emit classChanged();
}

}  // namespace vel
