#pragma once
// The exception entry editor: the three PCs of one entry of a Code attribute's exception table and
// its catch type. OK stores into the entry itself; the caller applies the change to the class.

#include <QDialog>

#include <cstdint>
#include <vector>

#include "app/app_context.h"
#include "model/table_entries.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vel {

class CDlgEditException final : public QDialog {
    Q_OBJECT
public:
    CDlgEditException(AppContext& context, exception_entry& entry, QWidget* parent);

    QLineEdit* startPcEdit() const { return start_; }
    QLineEdit* endPcEdit() const { return end_; }
    QLineEdit* handlerPcEdit() const { return handler_; }
    QComboBox* catchTypeList() const { return catch_type_; }
    QPushButton* okButton() const { return ok_; }

private:
    void FillCatchTypes();
    void Ok();

    AppContext& context_;
    exception_entry& entry_;
    // The constant pool index of each row of the catch type list.
    std::vector<std::uint16_t> row_index_;
    QLineEdit* start_;
    QLineEdit* end_;
    QLineEdit* handler_;
    QComboBox* catch_type_;
    QPushButton* ok_;
};

// Runs the editor over `owner` through the interaction seam; true when it closed with OK.
bool EditException(AppContext& context, QWidget* owner, exception_entry& entry);

}  // namespace vel
