#pragma once
// The chooser of two constant pool indexes: the class and name-and-type of a member reference, the
// name and descriptor of a NameAndType entry, the class and method of an EnclosingMethod attribute,
// or the name and descriptor of a field or method. It writes the model itself on Save.

#include <QDialog>

#include <cstdint>
#include <functional>

#include "app/app_context.h"

class QLabel;
class QPushButton;

namespace vel {

class ChooserCombo;
class attribute_info;

enum class RefMode { kEntry = 0, kEnclosingMethod = 1, kField = 2, kMethod = 3 };

// What the dialog edits and how it opens; made by the dialog from its mode.
struct RefOpening;

class CDlgEditRef final : public QDialog {
    Q_OBJECT
public:
    // kEntry: `index` is the entry being edited; kEnclosingMethod: `attribute` is the attribute;
    // kField, kMethod: `index` is the member's position in the fields or methods.
    CDlgEditRef(AppContext& context, QWidget* owner, RefMode mode, std::uint16_t index, attribute_info* attribute);

    // False when there is nothing to edit (no such entry or member, an attribute of another body)
    // and the dialog must not be run.
    bool CanOpen() const { return static_cast<bool>(store_); }

    ChooserCombo* firstList() const { return first_; }
    ChooserCombo* secondList() const { return second_; }
    QLabel* firstLabel() const { return first_label_; }
    QLabel* secondLabel() const { return second_label_; }
    QPushButton* referencesButton() const { return references_; }
    QPushButton* saveButton() const { return save_; }

    // Writes the two chosen indexes where they belong; true when that changed the model.
    using Store = std::function<bool(std::uint16_t first, std::uint16_t second)>;

private:
    void Build(const RefOpening& opening, RefMode mode);
    void Save();

    AppContext& context_;
    std::uint16_t index_;
    Store store_;
    ChooserCombo* first_ = nullptr;
    ChooserCombo* second_ = nullptr;
    QLabel* first_label_ = nullptr;
    QLabel* second_label_ = nullptr;
    QPushButton* references_ = nullptr;
    QPushButton* save_ = nullptr;
};

// Runs the editor over `owner`; true when it was saved. The class is marked modified only when a
// stored index changed.
bool EditRef(AppContext& context, QWidget* owner, RefMode mode, std::uint16_t index, attribute_info* attribute);

}  // namespace vel
