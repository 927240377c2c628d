#pragma once
// The "Fields" and "Methods" pages: the members of one kind by name and type (so that overloads
// tell apart) and, below them, the selected member's name, descriptor, flags, declaration,
// attributes and the text of the selected attribute.

#include <array>
#include <string>
#include <vector>

#include "text/access_flags_text.h"
#include "ui/main/class_page.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vel {

class ListView;
class RowTextModel;

class MemberPage : public ClassPage {
    Q_OBJECT
public:
    enum class Kind { kFields = 0, kMethods = 1 };
    // The read-only boxes of the details, in the order of their labels.
    enum Detail { kName, kDescriptor, kAccessFlags, kDeclaration, kDetailCount };

    MemberPage(AppContext& context, Kind kind, QWidget* parent);

    void Refresh() override;
    // The place's member, its attribute and the line of the place's instruction in the attribute's
    // text.
    void ShowPlace(const ReferencePlace& place) override;
    // Gives the lists the disassembler font of the settings (after the settings changed it).
    void ApplySettingsFont();
    // Runs a command of the page's menus; commands whose dialogs the program does not have yet, and
    // every command without a class, do nothing.
    void RunCommand(int command);

    Kind kind() const { return kind_; }
    ListView* membersList() const { return members_list_; }
    ListView* attributesList() const { return attributes_list_; }
    ListView* propertiesList() const { return properties_list_; }
    QLineEdit* detail(Detail which) const { return details_[which]; }
    // The "..." button beside a detail; null beside the declaration.
    QPushButton* editButton(Detail which) const { return edit_buttons_[which]; }
    QMenu* membersMenu() const { return members_menu_; }
    QMenu* attributesMenu() const { return attributes_menu_; }
    QMenu* propertiesMenu() const { return properties_menu_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int label_width_ = 0;  // the label column, fitted to the widest label
    MemberList* Members();
    field_info* SelectedMember();
    void AddMember();
    // The "..." buttons: the name, the descriptor or the flags of the selected member.
    void EditDetail(Detail detail);
    void FillMembers(int select_row);
    void SelectionChanged();
    void ClearDetails(bool with_members);
    void ShowMember(const field_info& member);
    void FillAttributes(const field_info& member);
    void AttributeSelected(int row);
    // Selects the attribute row (none for -1 or a row beyond the list) and shows its text.
    void SelectAttribute(int row);
    void DeleteMember();
    // The selected attribute, or with `first` the member's first attribute.
    void EditAttribute(bool first);
    void AddAttribute();
    void DeleteAttribute();
    // After an attribute command: the lists, the member's details and its attributes fetched again,
    // with the attribute row `attribute_row` (or the last, when beyond) selected.
    void ShowChangedAttributes(int attribute_row);
    void ViewAttribute();
    void CopyProperties(bool selected_only);

    Kind kind_;
    std::vector<std::u16string> member_rows_;
    std::vector<std::u16string> attribute_names_;
    std::vector<std::u16string> properties_;
    RowTextModel* members_model_;
    RowTextModel* attributes_model_;
    RowTextModel* properties_model_;
    ListView* members_list_;
    QGroupBox* details_box_;
    std::array<QLineEdit*, kDetailCount> details_{};
    std::array<QPushButton*, kDetailCount> edit_buttons_{};  // none beside the declaration
    QLabel* attributes_label_;
    ListView* attributes_list_;
    ListView* properties_list_;
    QMenu* members_menu_;
    QMenu* attributes_menu_;
    QMenu* properties_menu_;
    // Set while the page itself changes a list, whose selection reports are then not the user's.
    bool filling_ = false;
};

class FieldsPage final : public MemberPage {
    Q_OBJECT
public:
    FieldsPage(AppContext& context, QWidget* parent) : MemberPage(context, Kind::kFields, parent) {}
};

class MethodsPage final : public MemberPage {
    Q_OBJECT
public:
    MethodsPage(AppContext& context, QWidget* parent) : MemberPage(context, Kind::kMethods, parent) {}
};

}  // namespace vel
