#pragma once
// The "Overview" page: the class header (magic, versions, counts, flags, this and super class), the
// implemented interfaces and the class's own attributes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/main/class_page.h"

class QLineEdit;
class QMenu;
class QPushButton;

namespace vel {

class ListView;
class RowTextModel;

class OverviewPage final : public ClassPage {
    Q_OBJECT
public:
    // The read-only boxes of the header, in the order of their labels.
    enum Field {
        kMagic,
        kMinorVersion,
        kMajorVersion,
        kAccessFlags,
        kThisClass,
        kSuperClass,
        kConstantPoolCount,
        kInterfacesCount,
        kFieldsCount,
        kMethodsCount,
        kAttributesCount,
        kFieldCount
    };

    OverviewPage(AppContext& context, QWidget* parent);

    void Refresh() override;
    // The interface or the class attribute of the place; the This class or Super class box.
    void ShowPlace(const ReferencePlace& place) override;
    // Runs a command of the interfaces or attributes menu; commands whose dialogs the program does
    // not have yet, and every command without a class, do nothing.
    void RunCommand(int command);

    QLineEdit* field(Field which) const { return fields_[which]; }
    // The "..." button beside a header box; null for a box without one.
    QPushButton* editButton(Field which) const { return editors_[which]; }
    ListView* interfacesList() const { return interfaces_list_; }
    ListView* attributesList() const { return attributes_list_; }
    QMenu* interfacesMenu() const { return interfaces_menu_; }
    QMenu* attributesMenu() const { return attributes_menu_; }

private:
    void EditField(Field field);
    // Runs `change` as the command `name`, then shows the class as it is.
    EditResult ApplyEdit(std::u16string name, const Document::Change& change);
    std::optional<std::uint16_t> ChooseInterface(std::uint16_t current);
    void AddInterface();
    void EditInterface();
    void DeleteInterface();
    void CopyInterfaceText();
    void EditAttribute();
    void AddAttribute();
    void DeleteAttribute();
    void ShowMenu(QMenu* menu, const QPoint& global);

    std::vector<std::u16string> interfaces_;
    std::vector<std::u16string> attributes_;
    std::array<QLineEdit*, kFieldCount> fields_{};
    std::array<QPushButton*, kFieldCount> editors_{};
    RowTextModel* interfaces_model_;
    RowTextModel* attributes_model_;
    ListView* interfaces_list_;
    ListView* attributes_list_;
    QMenu* interfaces_menu_;
    QMenu* attributes_menu_;
};

}  // namespace vel
