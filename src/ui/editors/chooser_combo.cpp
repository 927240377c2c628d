#include "ui/editors/chooser_combo.h"

#include <QAbstractListModel>
#include <QListView>
#include <QProxyStyle>

#include <algorithm>
#include <string>

#include "ui/common/qt_text.h"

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

// The rows of a chooser: the text when the list paints it, the constant pool index as the item's
// data (Qt::UserRole). Nothing is stored per row but the index.
class ChooserModel final : public QAbstractListModel {
public:
    ChooserModel(const ConstantPool& pool, bool hex_index, std::vector<std::uint16_t> indexes, QObject* parent)
        : QAbstractListModel(parent), pool_(pool), hex_index_(hex_index), indexes_(std::move(indexes)) {}

    const std::vector<std::uint16_t>& indexes() const { return indexes_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(indexes_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const std::uint16_t pool_index = indexes_[static_cast<std::size_t>(index.row())];
        if (role == Qt::UserRole) return pool_index;
        if (role != Qt::DisplayRole) return {};
        ChooserRowText(pool_, pool_index, hex_index_, row_);
        return ToQString(row_);
    }

private:
    const ConstantPool& pool_;
    bool hex_index_;
    const std::vector<std::uint16_t> indexes_;
    mutable std::u16string row_;
};

}  // namespace

ChooserCombo::ChooserCombo(const ConstantPool& pool, bool hex_index, ChooserRows rows, QWidget* parent)
    : QComboBox(parent) {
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
    auto* model = new ChooserModel(pool, hex_index, std::move(rows.indexes), this);
    indexes_ = &model->indexes();
    setModel(model);
    setCurrentIndex(rows.selected);
}

std::optional<std::uint16_t> ChooserCombo::ChosenIndex() const {
    const QVariant index = currentData(Qt::UserRole);
    if (!index.isValid()) return std::nullopt;
    return static_cast<std::uint16_t>(index.toUInt());
}

int ChooserCombo::RowOf(std::uint16_t index) const {
    auto at = std::lower_bound(indexes_->begin(), indexes_->end(), index);
    if (at == indexes_->end() || *at != index) return -1;
    return static_cast<int>(at - indexes_->begin());
}

}  // namespace vel
