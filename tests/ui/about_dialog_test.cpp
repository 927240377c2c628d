/*
 * Builds the about box from a context with a scripted interaction and a recording launcher, then
 * checks its texts, its links and its hidden banner animation. A click on a link ends as an
 * address in the launcher's list, so no browser or mail program opens. The animation tests click
 * fixed points of the banner and read back its phase, its frame and its grabbed picture.
 */
#include "ui/main/about_dialog.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include "app/product_info.h"
#include "app_test_support.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

using Phase = BannerAnimation::Phase;

// The context keeps the addresses of ui_ and launcher_, so both are declared before it and outlive
// it when the fixture is destroyed.
class AboutDialogTest : public ::testing::Test {
protected:
    QList<LinkLabel*> Links(CDlgAbout& dialog) { return dialog.findChildren<LinkLabel*>(); }

    test::ScriptedInteraction ui_;
    test::RecordingLauncher launcher_;
    AppContext context_{
                        .document = Document(),
                        .settings = AppSettings(),
                        .opcodeReference = {},
                        .logger = {},
                        .interaction = &ui_,
                        .launcher = &launcher_,
                        .editedMemberName = std::nullopt,
                        .programDirectory = {}};
};

TEST_F(AboutDialogTest, ShowsTheProductAndItsVersion) {
    CDlgAbout dialog(context_);
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    // The version text names the pointer size of the build: 8 bytes gives "(x64)", 4 bytes
    // "(x86)".
    EXPECT_TRUE(texts.contains(sizeof(void*) == 8 ? "v1.6 (c472) (x64)" : "v1.6 (c472) (x86)"));
    EXPECT_TRUE(texts.contains("Vellmora - Java class file viewer and editor"));
    EXPECT_TRUE(texts.contains(QString::fromUtf16(kCopyrightLine)));
    // The animation tests click at pixel positions such as (290, 40), which hold only while the
    // banner has this size.
    EXPECT_EQ(dialog.banner().size(), QSize(400, 150));
}

TEST_F(AboutDialogTest, LinksGoToTheLauncher) {
    CDlgAbout dialog(context_);
    dialog.show();
    const auto links = Links(dialog);
    ASSERT_EQ(links.size(), 3);
    // Clicking in list order matters, because the recorded addresses are compared as a sequence.
    for (LinkLabel* link : links) {
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    }
    EXPECT_EQ(launcher_.addresses, (std::vector<std::u16string>{u"http://www.vellmora.invalid/",
                                                                 u"mailto:vellmora@vellmora.invalid",
                                                                 u"http://www.vellmora.invalid/donate.php"}));
    // A right click opens nothing.
    QTest::mouseClick(links[0], Qt::RightButton, {}, links[0]->rect().center());
    EXPECT_EQ(launcher_.addresses.size(), 3u);
}

TEST_F(AboutDialogTest, HiddenAnimationRunsOnTheTimerAndStopsWhenTheBoxCloses) {
    CDlgAbout dialog(context_);
    dialog.show();
    AboutBanner& banner = dialog.banner();
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(banner.Animating()) << "only the hot spot starts it";

    // The resting picture is grabbed before the start, to compare with a moving frame and with the
    // banner after closing.
    const QImage still = banner.grab().toImage();
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(290, 40));
    EXPECT_TRUE(banner.Animating());
    EXPECT_EQ(banner.animation().phase(), Phase::kSlideOut);
    // The timer moves it on: a frame comes every 20 ms, and the wait ends with the first one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner.animation().frame() > 0; }, 30'000));
    EXPECT_NE(banner.grab().toImage(), still) << "the picture has moved";

    // Sending the event straight to the dialog needs no keyboard focus, and it is handled before
    // the next line runs.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(banner.Animating());
    EXPECT_EQ(banner.animation().phase(), Phase::kIdle);
    EXPECT_EQ(banner.grab().toImage(), still) << "the picture is back";
}

// on() turns false at the second click while Animating() stays true until the picture is back;
// closing the box cuts that short.
TEST_F(AboutDialogTest, SecondClickTurnsTheAnimationOff) {
    CDlgAbout dialog(context_);
    dialog.show();
    AboutBanner& banner = dialog.banner();
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(290, 40));
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(295, 45));
    EXPECT_FALSE(banner.animation().on());
    EXPECT_TRUE(banner.Animating()) << "the picture first slides out, then back in";
    dialog.close();
    EXPECT_FALSE(banner.Animating());
}

}  // namespace
}  // namespace vel
