#pragma once
// Adds a constant pool entry: the user picks its kind, a placeholder of that kind is appended and
// the kind's editor opens on it; the entry stays when the editor is saved and goes again, with
// every slot appended for it, when it is not.

#include <QDialog>

#include "app/app_context.h"

class QComboBox;

namespace vel {

class CDlgAddCPItem final : public QDialog {
    Q_OBJECT
public:
    CDlgAddCPItem(AppContext& context, QWidget* owner);

    QComboBox* kindList() const { return kinds_; }

private:
    void Add();

    AppContext& context_;
    QComboBox* kinds_;
};

// Runs the dialog over `owner`; true when an entry was added.
bool AddConstant(AppContext& context, QWidget* owner);

}  // namespace vel
