#pragma once
// The value editor: one unsigned decimal number, for a field that holds at most a given value. It
// never writes the model; its callers store the number.

#include <QDialog>

#include <cstdint>
#include <optional>

#include "app/app_context.h"
#include "text/decimal_value.h"

class QLineEdit;
class QPushButton;

namespace vel {

class CDlgSimpleEditDec final : public QDialog {
    Q_OBJECT
public:
    CDlgSimpleEditDec(AppContext& context, std::uint32_t value, std::uint32_t max, QWidget* parent);

    QLineEdit* valueEdit() const { return edit_; }
    QPushButton* saveButton() const { return save_; }
    // The saved number; meaningful after the dialog closed saved.
    std::uint32_t Value() const { return value_; }

private:
    void Save();

    AppContext& context_;
    std::uint32_t max_;
    std::uint32_t value_;
    QLineEdit* edit_;
    QPushButton* save_;
};

// Runs the value editor over `owner` through the interaction seam; the saved number or none.
std::optional<std::uint32_t> EditDecimalValue(AppContext& context, QWidget* owner, std::uint32_t value,
                                              std::uint32_t max = kMaxU2Value);

}  // namespace vel
