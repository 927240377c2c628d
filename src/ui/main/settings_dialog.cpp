/*
 * Shows the current settings in a small form and writes the user's changes back by two routes. The
 * check boxes and a newly picked font stay in the window until Save copies them into the shared
 * settings, so Cancel simply drops them. A Python version goes to the settings as soon as its row
 * is picked, and Cancel does not take it back.
 */
#include "ui/main/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/shell_verb.h"
#include "ui/common/qt_text.h"

namespace vel {

CDlgSettings::CDlgSettings(AppContext& context, QWidget* parent)
    : QDialog(parent),
      context_(context),
      update_check_(new QCheckBox(QStringLiteral("Update check on startup"), this)),
      shell_verb_(new QCheckBox(QStringLiteral("Register shell extension"), this)),
      font_name_(new QLineEdit(this)),
      font_button_(new QPushButton(QStringLiteral("..."), this)),
      python_(new QComboBox(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)),
      save_(new QPushButton(QStringLiteral("Save"), this)),
      python_choices_(PythonChoices(context.programDirectory, context.settings.python_version())) {
    setWindowTitle(QStringLiteral("Settings"));
    const AppSettings& settings = context_.settings;
    update_check_->setChecked(settings.flags.startup_update_check);
    shell_verb_->setChecked(settings.flags.shell_extension);
    font_name_->setReadOnly(true);
    font_name_->setText(ToQString(settings.font().face));
    font_button_->setFixedWidth(28);
    // Row i of the box is python_choices_[i]; PythonChosen indexes the vector by row, so the rows
    // must not be sorted or added to separately.
    for (const PythonChoice& choice : python_choices_) python_->addItem(ToQString(choice.label), choice.version);
    // Filling the list selects its first row; only the user's choice loads a version.
    python_->setCurrentIndex(static_cast<int>(PythonChoiceRow(python_choices_, settings.python_version())));
    // Enter pressed on one of these buttons goes to Save, the default button, instead of clicking
    // them.
    for (QPushButton* button : {font_button_, cancel_}) button->setAutoDefault(false);
    save_->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(update_check_, 0, 0, 1, 2);
    grid->addWidget(shell_verb_, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Disassembler font (should be mono-spaced):"), this), 2, 0, 1, 2);
    grid->addWidget(font_name_, 3, 0);
    grid->addWidget(font_button_, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Python version:"), this), 4, 0, 1, 2);
    grid->addWidget(python_, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    grid->addLayout(buttons, 6, 0, 1, 2);
    // The height comes from the finished layout, so this has to follow the last row added to the
    // grid.
    setFixedSize(340, sizeHint().height());

    connect(font_button_, &QPushButton::clicked, this, &CDlgSettings::ChooseFont);
    connect(python_, &QComboBox::activated, this, &CDlgSettings::PythonChosen);
    connect(cancel_, &QPushButton::clicked, this, &CDlgSettings::reject);
    connect(save_, &QPushButton::clicked, this, &CDlgSettings::Save);
}

void CDlgSettings::ChooseFont() {
    // A second visit to the font dialog starts from the font picked on the first, even though the
    // settings do not have it yet.
    const FontSpec& current = chosen_font_ ? *chosen_font_ : context_.settings.font();
    if (auto font = context_.interaction->ChooseFixedFont(owner(), current)) {
        chosen_font_ = std::move(font);
        font_name_->setText(ToQString(chosen_font_->face));
    }
}

void CDlgSettings::PythonChosen(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= python_choices_.size()) return;
    if (context_.settings.ChoosePythonVersion(python_choices_[static_cast<std::size_t>(row)].version)) return;
    context_.interaction->ShowMessage(owner(), u"Error",
                                      u"Can't load requested Python version.\n"
                                      u"The newest possible version will be loaded instead.",
                                      MessageIcon::kInformation, MessageButtons::kOk);
    // The box still shows the refused row, so it is moved to the version the settings now report.
    // Setting the index from code does not emit activated, so this does not call PythonChosen
    // again.
    python_->setCurrentIndex(
        static_cast<int>(PythonChoiceRow(python_choices_, context_.settings.python_version())));
}

void CDlgSettings::Save() {
    AppSettings& settings = context_.settings;
    // Without a pick the font in the settings is left untouched.
    if (chosen_font_) settings.set_font(*chosen_font_);
    settings.flags.startup_update_check = update_check_->isChecked();
    settings.flags.shell_extension = shell_verb_->isChecked();
    ShellVerb verb = ShellVerb::ForThisProgram(*context_.interaction);
    // Runs on every Save, whether or not the box was changed.
    ApplyShellVerbChoice(verb, owner(), shell_verb_->isChecked());
    // The choices are in effect already; the file is written again when the program ends.
    if (!settings.Save()) {
        context_.interaction->ShowMessage(owner(), u"Error", u"Can't save the settings file:\n" + settings.ini_path(),
                                          MessageIcon::kError, MessageButtons::kOk);
    }
    // The window closes even when the file could not be written.
    accept();
}

}  // namespace vel
