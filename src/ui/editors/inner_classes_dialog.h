#pragma once
// "Edit InnerClasses": the entries of an InnerClasses attribute, listed by inner name, with the
// selected entry's four fields, each changed through its chooser or the flags editor. Every change
// is made in the body at once and marks the class modified.

#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "model/attribute_types.h"

class QLineEdit;
class QMenu;
class QPushButton;

namespace vel {

class ListView;
class RowTextModel;

class CDlgEditInnerClasses final : public QDialog {
    Q_OBJECT
public:
    enum Field { kInnerClassInfo, kOuterClassInfo, kInnerName, kAccessFlags, kFieldCount };

    CDlgEditInnerClasses(AppContext& context, CAttrInnerClasses& body, QWidget* parent);

    ListView* list() const { return list_; }
    QLineEdit* field(Field which) const { return fields_[which]; }
    QPushButton* chooseButton(Field which) const { return choose_[which]; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* closeButton() const { return close_; }
    QMenu* menu() const { return menu_; }

    // A command of the list's menu: "Add Inner Class" or "Delete Inner Class".
    void RunCommand(int command);

private:
    inner_class* Selected();
    void Fill();
    void ShowSelected();
    void Add();
    void Delete();
    void Choose(Field which);

    AppContext& context_;
    CAttrInnerClasses& body_;
    std::vector<std::u16string> rows_;
    RowTextModel* model_;
    ListView* list_;
    std::array<QLineEdit*, kFieldCount> fields_{};
    std::array<QPushButton*, kFieldCount> choose_{};
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* close_;
    QMenu* menu_;
};

}  // namespace vel
