#pragma once
// Helpers shared by the window tests.

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vel::test {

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
