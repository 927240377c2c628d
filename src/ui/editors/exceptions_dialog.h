#pragma once
// "Edit Exceptions": the classes of an Exceptions attribute (a method's throws clause), added,
// changed and deleted one by one through the Class chooser, in a draft of the body: "Save" accepts
// the dialog, whose caller applies the draft as one command; "Cancel", Escape and closing the
// window leave the class as it was.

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
    // `body` is a draft whose entries point at `pool`.
    CDlgEditAttrExceptions(AppContext& context, ConstantPool& pool, CAttrExceptions& body, QWidget* parent);

    ListView* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* editButton() const { return edit_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }

private:
    void Fill();
    void Add();
    void Edit();
    void Delete();

    AppContext& context_;
    ConstantPool& pool_;
    CAttrExceptions& body_;
    std::vector<std::u16string> rows_;
    RowTextModel* model_;
    ListView* list_;
    QPushButton* add_;
    QPushButton* edit_;
    QPushButton* delete_;
    QPushButton* cancel_;
    QPushButton* save_;
};

}  // namespace vel
