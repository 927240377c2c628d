#pragma once
// "Add Attribute": chooses the kind of a new attribute. It only collects the choice; AddAttribute
// (attribute_list_ops.h) makes the attribute and opens its editor.

#include <QDialog>

#include <optional>

#include "model/attribute_kind.h"

class QComboBox;
class QPushButton;

namespace vel {

class CDlgAddAttribute final : public QDialog {
    Q_OBJECT
public:
    explicit CDlgAddAttribute(QWidget* parent);

    QComboBox* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The kind chosen with "Add"; none until then.
    std::optional<AttributeKind> chosen() const { return chosen_; }

private:
    void Add();

    QComboBox* list_;
    QPushButton* cancel_;
    QPushButton* add_;
    std::optional<AttributeKind> chosen_;
};

}  // namespace vel
