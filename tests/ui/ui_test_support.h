#pragma once
// Helpers shared by the window tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vel::test {

// The control of type `Widget` (a button, a check box) in `dialog` whose text is `text`; a test
// failure and a stand-in control when there is none.
template <typename Widget>
Widget& Named(QWidget& dialog, const QString& text) {
    for (Widget* widget : dialog.findChildren<Widget*>()) {
        if (widget->text() == text) return *widget;
    }
    ADD_FAILURE() << "no control " << text.toStdString();
    static Widget none;
    return none;
}
// The button and the check box whose text is `text`.
inline QPushButton& Button(QWidget& dialog, const QString& text) { return Named<QPushButton>(dialog, text); }
inline QCheckBox& Check(QWidget& dialog, const QString& text) { return Named<QCheckBox>(dialog, text); }

// Runs `action` on the next modal dialog once it shows; the dialog's own event loop finds it, so a
// test that opens a modal dialog closes it from here instead of blocking.
inline void OnNextModalDialog(std::function<void(QWidget&)> action) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        action(*dialog);
    });
    timer->start();
}

}  // namespace vel::test
