#pragma once
// The chooser of two constant pool indexes: the class and name-and-type of a member reference, the
// name and descriptor of a NameAndType entry, the class and method of an EnclosingMethod attribute,
// or the name and descriptor of a new field or method. It never writes the model; its caller stores
// the two indexes chosen.

#include <QDialog>

#include <cstdint>
#include <optional>

#include "app/app_context.h"

class QLabel;
class QPushButton;

namespace vel {

class ChooserCombo;
class attribute_info;

enum class RefMode { kEntry = 0, kEnclosingMethod = 1, kField = 2, kMethod = 3 };

// What the dialog edits and how it opens; made by the dialog from its mode.
struct RefOpening;

// The two indexes chosen: class and name-and-type, or name and descriptor.
struct RefChoice {
    std::uint16_t first;
    std::uint16_t second;
};

class CDlgEditRef final : public QDialog {
    Q_OBJECT
public:
    // kEntry: `index` is the entry of `pool` being edited; kEnclosingMethod: `attribute` is the
    // attribute; kField, kMethod: a new member is named (`index` is not used).
    CDlgEditRef(AppContext& context, QWidget* owner, const ConstantPool& pool, RefMode mode, std::uint16_t index,
                const attribute_info* attribute);

    // False when there is nothing to edit (no such entry, an attribute of another body) and the
    // dialog must not be run.
    bool CanOpen() const { return save_ != nullptr; }
    // The indexes saved; meaningful once the dialog was accepted.
    RefChoice Chosen() const { return chosen_; }

    ChooserCombo* firstList() const { return first_; }
    ChooserCombo* secondList() const { return second_; }
    QLabel* firstLabel() const { return first_label_; }
    QLabel* secondLabel() const { return second_label_; }
    QPushButton* referencesButton() const { return references_; }
    QPushButton* saveButton() const { return save_; }

private:
    void Build(const ConstantPool& pool, const RefOpening& opening, RefMode mode);
    void Save();

    AppContext& context_;
    std::uint16_t index_;
    RefChoice chosen_{0, 0};
    ChooserCombo* first_ = nullptr;
    ChooserCombo* second_ = nullptr;
    QLabel* first_label_ = nullptr;
    QLabel* second_label_ = nullptr;
    QPushButton* references_ = nullptr;
    QPushButton* save_ = nullptr;
};

// Runs the editor over `owner`: the two indexes saved; none when it was not saved or cannot open.
std::optional<RefChoice> EditRef(AppContext& context, QWidget* owner, const ConstantPool& pool, RefMode mode,
                                 std::uint16_t index, const attribute_info* attribute);

}  // namespace vel
