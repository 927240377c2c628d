#pragma once
// The value of an Integer, Float, Long or Double constant, in decimal and as its hexadecimal bit
// pattern, each edit following the other. It writes the entry itself on Save.

#include <QDialog>

#include <cstdint>

#include "app/app_context.h"
#include "text/constant_value_edit.h"

class QCheckBox;
class QLineEdit;

namespace vel {

class CDlgEditVal final : public QDialog {
    Q_OBJECT
public:
    CDlgEditVal(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index);

    // False when the entry is no number constant; the dialog must not be run.
    bool CanOpen() const { return entry_ != nullptr; }

    QLineEdit* decimalEdit() const { return decimal_; }
    QLineEdit* hexEdit() const { return hex_; }
    QCheckBox* decimalMark() const { return decimal_mark_; }
    QCheckBox* hexMark() const { return hex_mark_; }

private:
    void Follow(QLineEdit* changed, QLineEdit* other, bool from_hex);
    void Save();

    AppContext& context_;
    std::uint16_t index_;
    cp_info* entry_ = nullptr;
    ValueKind kind_ = ValueKind::kInteger;
    QLineEdit* decimal_ = nullptr;
    QLineEdit* hex_ = nullptr;
    QCheckBox* decimal_mark_ = nullptr;
    QCheckBox* hex_mark_ = nullptr;
};

// Runs the editor of entry `index` of `pool` (a draft of the class's pool, see EditConstant) over
// `owner`; true when it was saved, and then the entry holds what was saved.
bool EditValue(AppContext& context, QWidget* owner, ConstantPool& pool, std::uint16_t index);

}  // namespace vel
