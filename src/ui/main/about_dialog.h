#pragma once
// The about box: the banner, the product's name, version and maker, links to the web site, the
// mail address and the donation page (opened through the desktop launcher), and the banner's
// hidden animation, drawn on a timer of the GUI thread and stopped when the box closes.

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include "app/app_context.h"
#include "app/banner_animation.h"

namespace vel {

// A text or picture that opens an address when clicked.
class LinkLabel final : public QLabel {
    Q_OBJECT
public:
    LinkLabel(QWidget* parent, DesktopLauncher& launcher, std::u16string address);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DesktopLauncher& launcher_;
    std::u16string address_;
};

// The banner picture across the top of the box, with its animation.
class AboutBanner final : public QWidget {
    Q_OBJECT
public:
    explicit AboutBanner(QWidget* parent);

    const BannerAnimation& animation() const { return animation_; }
    bool Animating() const { return timer_.isActive(); }
    // Ends the animation and shows the picture again.
    void StopAnimation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void NextFrame();
    void DrawFrame();

    QImage picture_;
    QImage inverted_;
    QImage canvas_;  // what the banner shows while the animation runs
    BannerAnimation animation_;
    QTimer timer_;
};

class CDlgAbout final : public QDialog {
    Q_OBJECT
public:
    CDlgAbout(AppContext& context, QWidget* parent = nullptr);

    AboutBanner& banner() { return *banner_; }

    // Every way of closing the box (Escape, the close box) ends here: the animation stops first.
    void done(int result) override;

private:
    AboutBanner* banner_;
};

}  // namespace vel
