#pragma once
// A Dynamic or InvokeDynamic constant: the number of its bootstrap method (a position in the
// BootstrapMethods attribute, not a constant pool index) and its NameAndType. It writes the entry
// itself on Save.

#include <QDialog>

#include <cstdint>

#include "app/app_context.h"

class QLineEdit;

namespace vel {

class ChooserCombo;

class CDlgEditDynamic final : public QDialog {
    Q_OBJECT
public:
    CDlgEditDynamic(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index);

    // False when the entry is no Dynamic or InvokeDynamic; the dialog must not be run.
    bool CanOpen() const { return entry_ != nullptr; }

    QLineEdit* bootstrapEdit() const { return bootstrap_; }
    ChooserCombo* nameAndTypeList() const { return name_and_type_; }

private:
    void Save();

    AppContext& context_;
    CONSTANT_U16U16_info* entry_ = nullptr;
    QLineEdit* bootstrap_ = nullptr;
    ChooserCombo* name_and_type_ = nullptr;
};

// Runs the editor of entry `index` of `pool` (a draft of the class's pool, see EditConstant) over
// `owner`; true when it was saved, and then the entry holds what was saved.
bool EditDynamic(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index);

}  // namespace vel
