#pragma once
// The "Select column" dialog of the listing's copy commands: which of the three columns to copy,
// preset from the settings and stored back into them (in memory) on "Ok".

#include <QDialog>

#include "app/app_context.h"

class QCheckBox;

namespace vel {

class ColumnChooser final : public QDialog {
    Q_OBJECT
public:
    ColumnChooser(AppContext& context, QWidget* parent);

    QCheckBox* addressBox() const { return address_; }
    QCheckBox* hexBox() const { return hex_; }
    QCheckBox* instructionBox() const { return instruction_; }
    // The chosen columns as CodeColumns flags.
    unsigned Columns() const;

private:
    void Ok();

    AppContext& context_;
    QCheckBox* address_;
    QCheckBox* hex_;
    QCheckBox* instruction_;
};

// Runs the chooser over `owner` through the interaction seam; the chosen columns, 0 for none or
// Cancel.
unsigned ChooseCopyColumns(AppContext& context, QWidget* owner);

}  // namespace vel
