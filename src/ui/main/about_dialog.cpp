/*
 * Builds the about box and runs the animation of its banner. DrawPicture paints the banner and the
 * donation strip into images when the box is constructed. While the banner's timer runs, each tick
 * steps animation_, DrawFrame composes the frame on canvas_, and paintEvent only copies canvas_ to
 * the screen. LinkLabel hands its address to the launcher on a click, and closing the box stops
 * the timer.
 */
#include "ui/main/about_dialog.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/product_info.h"
#include "ui/common/qt_text.h"

namespace vel {
namespace {

constexpr int kDonationHeight = 48;

// The project's own pictures, drawn rather than shipped: a banner with the product's name and a
// donation strip.
QImage DrawPicture(int width, int height, const QString& title, const QString& subtitle, QColor top, QColor bottom) {
    // A new QImage has uninitialised pixels; the gradient below fills the whole rectangle, so none
    // of them show.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // Text sizes follow the picture's height: the donation strip, 48 pixels high, gets a 16-pixel
    // title.
    font.setPixelSize(height / 3);
    font.setBold(true);
    painter.setFont(font);
    // The two text boxes overlap, but each line is centred in its own. At a height of 120 the
    // title is centred at 40 and the subtitle at 90.
    const int title_height = subtitle.isEmpty() ? height : height * 2 / 3;
    painter.drawText(QRect(0, 0, width, title_height), Qt::AlignCenter, title);
    if (!subtitle.isEmpty()) {
        font.setPixelSize(height / 8);
        font.setBold(false);
        painter.setFont(font);
        painter.drawText(QRect(0, height / 2, width, height / 2), Qt::AlignCenter, subtitle);
    }
    return image;
}

// Plain text format keeps QLabel from reading a text that looks like markup as rich text.
QLabel* CentredLine(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

// Keeps a reference to the launcher, which must outlive the label. Plain text gets no link
// styling, so the hand cursor and the blue colour are set by hand.
LinkLabel::LinkLabel(QWidget* parent, DesktopLauncher& launcher, std::u16string address)
    : QLabel(parent), launcher_(launcher), address_(std::move(address)) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(blue);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the widget that took the press, even when the pointer has left it.
    // The rectangle test lets the user cancel a click by dragging off the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        launcher_.OpenAddress(address_);
    }
}

AboutBanner::AboutBanner(QWidget* parent)
    : QWidget(parent),
      picture_(DrawPicture(BannerAnimation::kWidth, BannerAnimation::kHeight, ToQString(kProductName),
                           ToQString(kProductSubtitle), QColor(20, 60, 120), QColor(90, 150, 210))) {
    setFixedSize(BannerAnimation::kWidth, BannerAnimation::kHeight);
    // Assigned images share their pixels until one is written to, so invertPixels gives inverted_
    // its own copy and leaves picture_ as it was.
    inverted_ = picture_;
    inverted_.invertPixels();
    canvas_ = picture_;
    timer_.setInterval(BannerAnimation::kFrameMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &AboutBanner::NextFrame);
}

void AboutBanner::StopAnimation() {
    timer_.stop();
    animation_.Reset();
    canvas_ = picture_;
    update();
}

void AboutBanner::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !BannerAnimation::InHotSpot(at.x(), at.y())) return;
    // A click during the animation also toggles it, but the running timer is left alone and the
    // next tick draws the result. From rest, the first frame is drawn at once instead of one
    // interval later.
    animation_.Toggle();
    if (!timer_.isActive()) {
        DrawFrame();
        timer_.start();
    }
}

void AboutBanner::NextFrame() {
    animation_.Step();
    DrawFrame();
    // Checked after drawing, so the step that reaches kIdle is still drawn before the ticks end.
    if (animation_.phase() == BannerAnimation::Phase::kIdle) timer_.stop();
}

void AboutBanner::DrawFrame() {
    constexpr int w = BannerAnimation::kWidth, h = BannerAnimation::kHeight;
    QPainter painter(&canvas_);
    const int k = animation_.frame();
    switch (animation_.phase()) {
        case BannerAnimation::Phase::kIdle: canvas_ = picture_; break;
        case BannerAnimation::Phase::kSlideOut:
            painter.fillRect(0, 0, w, h, Qt::black);
            // Moves the picture down by k and cuts off what would fall below the edge. With h =
            // 120 and k = 30, picture rows 0 to 89 land on rows 30 to 119, under a black band.
            painter.drawImage(QPoint(0, k), picture_, QRect(0, 0, w, h - k));
            break;
        case BannerAnimation::Phase::kCross: {
            const auto& cross = animation_.cross();
            painter.fillRect(0, 0, w, h, Qt::black);
            // Source and target positions match, so the inverted picture stays still and shows
            // only through an upright and a level bar, both cross.width thick.
            painter.drawImage(QPoint(cross.x, 0), inverted_, QRect(cross.x, 0, cross.width, h));
            painter.drawImage(QPoint(0, cross.y), inverted_, QRect(0, cross.y, w, cross.width));
            break;
        }
        case BannerAnimation::Phase::kSlideIn:
            // Draws the bottom k rows in place, without clearing first, so what the previous frame
            // left on canvas_ stays visible above them. With h = 120 and k = 30 these are rows 90
            // to 119.
            painter.drawImage(QPoint(0, h - k), picture_, QRect(0, h - k, w, k));
            break;
    }
    update();
}

void AboutBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, canvas_);
}

CDlgAbout::CDlgAbout(AppContext& context, QWidget* parent) : QDialog(parent), banner_(new AboutBanner(this)) {
    setWindowTitle(QStringLiteral("About ") + ToQString(kProductName));
    auto* layout = new QVBoxLayout(this);
    // Ties the box to the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(banner_, 0, Qt::AlignHCenter);
    auto* title = CentredLine(this, ToQString(kProductName) + QStringLiteral(" - ") + ToQString(kProductSubtitle));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    auto* version = CentredLine(this, QString());
    layout->addWidget(version);
    layout->addWidget(CentredLine(this, ToQString(kCopyrightLine)));
    // The launcher pointer is dereferenced here and the labels keep the reference, so it must be
    // set before the box is built.
    auto* site = new LinkLabel(this, *context.launcher, kWebSite);
    site->setText(ToQString(kWebSite));
    layout->addWidget(site);
    auto* mail = new LinkLabel(this, *context.launcher, kMailAddress);
    // Shows the address without its 7-character scheme, while the label still opens the full one.
    // kMailAddress must therefore start with "mailto:".
    mail->setText(ToQString(std::u16string_view(kMailAddress).substr(std::u16string_view(u"mailto:").size())));
    layout->addWidget(mail);
    auto* donation = new LinkLabel(this, *context.launcher, kDonationPage);
    donation->setPixmap(QPixmap::fromImage(DrawPicture(BannerAnimation::kWidth, kDonationHeight,
                                                       QStringLiteral("Support Vellmora - donate"), QString(),
                                                       QColor(160, 110, 20), QColor(220, 170, 60))));
    layout->addWidget(donation, 0, Qt::AlignHCenter);
    // Set when the box opens, as the program's version.
    version->setText(ToQString(kVersionText));
}

void CDlgAbout::done(int result) {
    banner_->StopAnimation();
    QDialog::done(result);
}

}  // namespace vel
