#pragma once
// The listing's find window: modeless, with the search text, "Match case" and the direction. Each
// "Find Next" asks its owner to search.

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vel {

class FindDialog final : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent);

    QLineEdit* textEdit() const { return text_; }
    QCheckBox* matchCaseBox() const { return match_case_; }
    QRadioButton* upButton() const { return up_; }
    QPushButton* findNextButton() const { return find_next_; }

    std::u16string Text() const;
    bool MatchCase() const;
    bool Backward() const;

signals:
    void findRequested();

private:
    QLineEdit* text_;
    QCheckBox* match_case_;
    QRadioButton* up_;
    QPushButton* find_next_;
};

}  // namespace vel
