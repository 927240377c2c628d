#pragma once
// The "Constant Pool" page: every entry of the pool as one row, narrowed by kind and by a live
// search, with the commands on the selected entry. The page holds only the constant pool index of
// each row; the row texts are made when the list paints them.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/main/class_page.h"

class QDialog;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace vel {

class ListView;
class RowTextModel;

class ConstantPoolPage final : public ClassPage {
    Q_OBJECT
public:
    ConstantPoolPage(AppContext& context, QWidget* parent);

    void Refresh() override;
    // The row of the place's entry; when the kind filter or the search hides it, both are cleared
    // first.
    void ShowPlace(const ReferencePlace& place) override;

    // The constant pool index of the selected row; none without a selection.
    std::optional<std::uint16_t> SelectedIndex() const;
    // Runs a command of the page's menu or buttons; commands whose dialogs the program does not
    // have yet, and every command without a class, do nothing.
    void RunCommand(int command);

    ListView* list() const { return list_; }
    QComboBox* kindFilter() const { return filter_; }
    QLineEdit* searchEdit() const { return search_; }
    QCheckBox* hexIndexesBox() const { return hex_indexes_; }
    QCheckBox* caseSensitiveBox() const { return case_sensitive_; }
    QMenu* contextMenu() const { return menu_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowContextMenu(const QPoint& global);
    void ShowReferences();
    void EditItem();
    void AddItem();
    void CopyText();
    void DecryptSelected();
    void DecryptAll();
    // Runs a decrypter over this page and gives the keyboard back to the page afterwards.
    int RunDecrypter(QDialog& dialog);
    const ConstantPool* Pool() const;

    std::vector<std::uint16_t> row_to_index_;
    int box_width_ = 0;  // the kind filter's and the search box's, fitted to the longest kind
    RowTextModel* model_;
    ListView* list_;
    QPushButton* edit_button_;
    QPushButton* add_button_;
    QPushButton* references_button_;
    QCheckBox* hex_indexes_;
    QCheckBox* case_sensitive_;
    QLabel* search_label_;
    QLineEdit* search_;
    QLabel* filter_label_;
    QComboBox* filter_;
    QMenu* menu_;
};

}  // namespace vel
