#include "ui/editors/chooser_combo.h"

#include <QListView>
#include <QProxyStyle>

#include <algorithm>
#include <string>

#include "ui/common/row_text_model.h"

namespace vel {

namespace {

constexpr int kChooserCharacters = 72;

// The list drops down below the box. A style that lays the list over the box instead (the
// program's default one does) first measures the text of every row to size the list, which over
// 65,535 rows takes longer than opening the whole dialog should.
class DropDownStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* result) const override {
        if (hint == QStyle::SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, result);
    }
};

}  // namespace

ChooserCombo::ChooserCombo(const ConstantPool& pool, bool hex_index, ChooserRows rows, QWidget* parent)
    : QComboBox(parent), rows_(std::move(rows)) {
    // A fixed width: measuring every row of a long list would make each opening slow.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kChooserCharacters);
    auto* style = new DropDownStyle;
    style->setParent(this);
    setStyle(style);
    auto* view = new QListView(this);
    view->setUniformItemSizes(true);
    view->setTextElideMode(Qt::ElideRight);
    setView(view);
    setModel(new RowTextModel([this] { return static_cast<int>(rows_.indexes.size()); },
                              [this, &pool, hex_index, row = std::u16string()](int r) mutable -> std::u16string_view {
                                  ChooserRowText(pool, rows_.indexes[static_cast<std::size_t>(r)], hex_index, row);
                                  return row;
                              },
                              this));
    setCurrentIndex(rows_.selected);
}

std::optional<std::uint16_t> ChooserCombo::ChosenIndex() const {
    const int row = currentIndex();
    if (row < 0 || row >= static_cast<int>(rows_.indexes.size())) return std::nullopt;
    return rows_.indexes[static_cast<std::size_t>(row)];
}

int ChooserCombo::RowOf(std::uint16_t index) const {
    auto at = std::lower_bound(rows_.indexes.begin(), rows_.indexes.end(), index);
    if (at == rows_.indexes.end() || *at != index) return -1;
    return static_cast<int>(at - rows_.indexes.begin());
}

}  // namespace vel
