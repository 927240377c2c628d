#pragma once
// A MethodHandle constant: its reference kind and the member reference it names. It writes the
// entry itself on Save.

#include <QDialog>

#include <cstdint>

#include "app/app_context.h"

class QComboBox;

namespace vel {

class ChooserCombo;

class CDlgEditHandle final : public QDialog {
    Q_OBJECT
public:
    CDlgEditHandle(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index);

    // False when the entry is no MethodHandle; the dialog must not be run.
    bool CanOpen() const { return entry_ != nullptr; }

    QComboBox* kindList() const { return kinds_; }
    ChooserCombo* referenceList() const { return references_; }

private:
    void Save();

    AppContext& context_;
    CONSTANT_U8U16_info* entry_ = nullptr;
    QComboBox* kinds_ = nullptr;
    ChooserCombo* references_ = nullptr;
};

// Runs the editor of entry `index` of `pool` (a draft of the class's pool, see EditConstant) over
// `owner`; true when it was saved, and then the entry holds what was saved.
bool EditHandle(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index);

}  // namespace vel
