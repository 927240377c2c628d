#pragma once
// The chooser of one constant pool index: the Utf8 operand of a String, Class, MethodType, Module or
// Package entry, or any index that must name a Class or a Utf8 entry. It never writes the model; its caller stores the chosen index.

#include <QDialog>

#include <cstdint>
#include <optional>

#include "app/app_context.h"

class QPushButton;

namespace vel {

class ChooserCombo;

enum class UxMode { kEntry = 0, kClass = 1, kUtf8 = 2 };

class CDlgEditUx final : public QDialog {
    Q_OBJECT
public:
    // kEntry: `index` is the entry being edited; kClass, kUtf8: the current value.
    CDlgEditUx(AppContext& context, QWidget* owner, const ConstantPool& pool, UxMode mode, std::uint16_t index);

    // False when the dialog has nothing to edit (kEntry on an entry without a Utf8 operand) and must
    // not be run.
    bool CanOpen() const { return list_ != nullptr; }
    // The index of the row saved; valid once the dialog was accepted.
    std::uint16_t ChosenIndex() const { return chosen_; }

    ChooserCombo* list() const { return list_; }
    QPushButton* referencesButton() const { return references_; }
    QPushButton* saveButton() const { return save_; }

private:
    void Save();

    AppContext& context_;
    std::uint16_t index_;
    ChooserCombo* list_ = nullptr;
    QPushButton* references_ = nullptr;
    QPushButton* save_ = nullptr;
    std::uint16_t chosen_ = 0;
};

// Runs the chooser over `owner`: the chosen index (0 for "NULL") after Save; none otherwise. For
// kEntry `current` is the entry being edited and the result is its new operand.
std::optional<std::uint16_t> ChooseIndex(AppContext& context, QWidget* owner, UxMode mode, std::uint16_t current);
// The same over `pool` (an editor's draft) in place of the open class's pool.
std::optional<std::uint16_t> ChooseIndex(AppContext& context, QWidget* owner, const ConstantPool& pool, UxMode mode,
                                         std::uint16_t current);

}  // namespace vel
