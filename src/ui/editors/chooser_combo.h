#pragma once
// The drop-down list of a chooser: one row per constant pool index of its rows, each row's index its
// item data (Qt::UserRole, never read from the text), the row texts made only when the list paints
// them, every row of the same height and the list of a fixed width, so a
// list of 65,535 entries opens as fast as one of ten.

#include <QComboBox>

#include <cstdint>
#include <optional>

#include "model/constant_pool.h"
#include "text/constant_chooser.h"

namespace vel {

class ChooserCombo final : public QComboBox {
    Q_OBJECT
public:
    ChooserCombo(const ConstantPool& pool, bool hex_index, ChooserRows rows, QWidget* parent = nullptr);

    // The constant pool index of the selected row; none without a selection.
    std::optional<std::uint16_t> ChosenIndex() const;
    // The row that stands for `index`; -1 for none.
    int RowOf(std::uint16_t index) const;
    const std::vector<std::uint16_t>& indexes() const { return *indexes_; }

private:
    const std::vector<std::uint16_t>* indexes_ = nullptr;  // held by the list's model
};

}  // namespace vel
