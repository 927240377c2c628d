/*
 * Hands web addresses and local files to QDesktopServices, whose answer becomes the result of the
 * call.
 */
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "app/desktop_launcher.h"

namespace vel {

bool QtDesktopLauncher::OpenAddress(std::u16string_view address) {
    // Strict parsing leaves a malformed address invalid, so the call fails before the desktop is
    // asked.
    QUrl url(QString::fromUtf16(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool QtDesktopLauncher::OpenFile(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

}  // namespace vel
