#pragma once
// The access flags of a class, method, field or inner class entry as named check boxes and as four
// hexadecimal digits. It never writes the model: the caller stores the flags it returns.

#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>

#include "app/app_context.h"
#include "text/access_flags_text.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vel {

// FlagsOwner { kClass = 0, kMethod = 1, kField = 2, kInnerClass = 3 } comes with the box table
// (text/access_flags_text.h).

class CDlgEditFlags final : public QDialog {
    Q_OBJECT
public:
    CDlgEditFlags(AppContext& context, QWidget* owner, FlagsOwner kind, std::uint16_t flags);

    // The flags saved; valid once the dialog was accepted.
    std::uint16_t Flags() const { return flags_; }

    const std::array<QCheckBox*, 15>& boxes() const { return boxes_; }
    QLineEdit* rawEdit() const { return raw_; }
    QPushButton* saveButton() const { return save_; }

private:
    void ShowBits(std::uint16_t flags);
    void BoxClicked();
    void RawEdited();
    void Save();

    AppContext& context_;
    std::array<QCheckBox*, 15> boxes_{};
    QLineEdit* raw_;
    QPushButton* save_ = nullptr;
    std::uint16_t flags_;
};

// Runs the editor over `owner`: the new flags after Save, none otherwise.
std::optional<std::uint16_t> EditAccessFlags(AppContext& context, QWidget* owner, FlagsOwner kind,
                                             std::uint16_t flags);

}  // namespace vel
