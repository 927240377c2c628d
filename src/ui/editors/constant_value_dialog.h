#pragma once
// "Edit ConstantValue attribute": chooses the constant pool index of a ConstantValue attribute
// among "NULL" and the Integer, Float, Long, Double and String entries. It writes nothing; the
// caller stores the chosen index.

#include <QDialog>

#include <cstdint>
#include <optional>

#include "app/app_context.h"

class QPushButton;

namespace vel {

class ChooserCombo;

class CDlgEditAttrConstantValue final : public QDialog {
    Q_OBJECT
public:
    CDlgEditAttrConstantValue(AppContext& context, std::uint16_t current, QWidget* parent);

    ChooserCombo* list() const { return list_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The index of the row saved; none until saved.
    std::optional<std::uint16_t> chosen() const { return chosen_; }

private:
    void Save();

    AppContext& context_;
    ChooserCombo* list_;
    QPushButton* cancel_;
    QPushButton* save_;
    std::optional<std::uint16_t> chosen_;
};

// Runs the dialog through the interaction seam; the chosen index, none when not saved.
std::optional<std::uint16_t> ChooseConstantValue(AppContext& context, QWidget* owner, std::uint16_t current);

}  // namespace vel
