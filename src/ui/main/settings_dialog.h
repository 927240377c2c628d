#pragma once
// CDlgSettings, "Settings": the update check at start-up, the shell verb, the disassembler font and
// the Python version. A Python version takes effect when it is chosen; the rest when Save is
// pressed, which also writes the settings file.

#include <QDialog>

#include <optional>
#include <vector>

#include "app/app_context.h"
#include "app/settings_choices.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vel {

class CDlgSettings final : public QDialog {
    Q_OBJECT
public:
    CDlgSettings(AppContext& context, QWidget* parent = nullptr);

private:
    void ChooseFont();
    void PythonChosen(int row);
    void Save();
    OwnerWindow owner() { return this; }

    AppContext& context_;
    QCheckBox* update_check_;
    QCheckBox* shell_verb_;
    QLineEdit* font_name_;
    QPushButton* font_button_;
    QComboBox* python_;
    QPushButton* cancel_;
    QPushButton* save_;
    std::vector<PythonChoice> python_choices_;
    // A font chosen here; the settings get it only on Save.
    std::optional<FontSpec> chosen_font_;
};

}  // namespace vel
