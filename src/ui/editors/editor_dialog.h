#pragma once
// What the editor dialogs share: their button row, their messages and the references window they
// open over themselves.

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string_view>

#include "app/app_context.h"

class QBoxLayout;
class QPushButton;

namespace vel {

// A button at the end of `row`. Only the dialog's one default button presses on Enter; the others
// are never pressed by Enter, whatever has the focus.
QPushButton* AddDialogButton(QBoxLayout& row, const QString& text, bool is_default);

// The buttons of a constant's editor.
struct ConstantEditorButtons {
    QPushButton* references;
    QPushButton* save;
};

// Ends `layout`, the layout of `dialog`, with the button row of a constant's editor: "Show
// References" (the places that use entry `index`, over the dialog), then "Cancel", which closes the
// dialog unsaved, and "Save", the default button, whose click the caller connects.
ConstantEditorButtons AddConstantEditorButtons(AppContext& context, QDialog& dialog, QBoxLayout& layout,
                                               std::uint16_t index);

// Gives a two-value constant pool entry or attribute body the values `first` and `second`; true
// when that changed it.
template <typename Pair, typename First, typename Second>
bool StorePair(Pair& pair, First first, Second second) {
    if (pair.First() == first && pair.Second() == second) return false;
    pair.SetFirst(first);
    pair.SetSecond(second);
    return true;
}

// An "Error" message with the error icon over `owner`.
void ShowEditorError(AppContext& context, QWidget* owner, std::u16string_view text);

// The places that use constant pool entry `index`, in the list window, modal over `owner`.
void ShowReferencesOver(AppContext& context, QWidget* owner, std::uint16_t index);

inline constexpr std::u16string_view kNoSelectionMessage = u"Cannot get proper selection, value will not be changed.";
inline constexpr std::u16string_view kIncorrectValuesMessage = u"Please enter correct values.";

}  // namespace vel
