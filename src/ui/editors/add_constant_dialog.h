#pragma once
// Adds a constant pool entry: the user picks its kind, a placeholder of that kind is appended to a
// draft of the pool and the kind's editor opens on it; when the editor is saved, the entry (with
// any padding slot before it) is added to the class as the command "Add constant XXXX", and when
// it is not, the class is as it was.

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
