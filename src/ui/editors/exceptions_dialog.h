#pragma once
// "Edit Exceptions": the classes of an Exceptions attribute (a method's throws clause), added,
// changed and deleted one by one through the Class chooser. Every change is made in the body at
// once and marks the class modified.

#include <QDialog>

#include <string>
#include <vector>

#include "app/app_context.h"
#include "model/attribute_types.h"

class QPushButton;

namespace vel {

class ListView;
class RowTextModel;

class CDlgEditAttrExceptions final : public QDialog {
    Q_OBJECT
public:
    CDlgEditAttrExceptions(AppContext& context, CAttrExceptions& body, QWidget* parent);

    ListView* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* editButton() const { return edit_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* closeButton() const { return close_; }

private:
    void Fill();
    void Add();
    void Edit();
    void Delete();
    void Changed();

    AppContext& context_;
    CAttrExceptions& body_;
    std::vector<std::u16string> rows_;
    RowTextModel* model_;
    ListView* list_;
    QPushButton* add_;
    QPushButton* edit_;
    QPushButton* delete_;
    QPushButton* close_;
};

}  // namespace vel
