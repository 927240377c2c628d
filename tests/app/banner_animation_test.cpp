/*
 * Drives a BannerAnimation by hand, one Step() at a time, and checks the phase, frame and cross it
 * reports. Toggle() flips the on state, while the phase runs from idle through slide-out and cross
 * to slide-in and back. The exact step counts matter: one step more or less lands in another
 * phase.
 */
#include "app/banner_animation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vel {
namespace {

using Phase = BannerAnimation::Phase;

void StepTimes(BannerAnimation& animation, int count) {
    for (int i = 0; i < count; ++i) animation.Step();
}

// The square covers x 284 to 299 and y 35 to 50, both ends included; the misses lie one pixel
// outside an edge, plus the origin.
TEST(BannerAnimation, HotSpotIsTheSixteenPixelSquare) {
    const struct {
        int x, y;
        bool hot;
    } cases[] = {
        {284, 35, true}, {299, 50, true}, {290, 40, true}, {283, 40, false},
        {300, 40, false}, {290, 34, false}, {290, 51, false}, {0, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(BannerAnimation::InHotSpot(c.x, c.y), c.hot) << c.x << "," << c.y;
}

TEST(BannerAnimation, SlidesOutBouncesWhileOnAndSlidesBackIn) {
    BannerAnimation animation;
    animation.Step();
    EXPECT_EQ(animation.phase(), Phase::kIdle);

    animation.Toggle();
    EXPECT_EQ(animation.phase(), Phase::kSlideOut);
    EXPECT_EQ(animation.frame(), 0);
    // Frames 0 to 148 belong to the slide-out, so the 149th step starts the cross.
    StepTimes(animation, 148);
    EXPECT_EQ(animation.phase(), Phase::kSlideOut);
    EXPECT_EQ(animation.frame(), 148);
    animation.Step();
    ASSERT_EQ(animation.phase(), Phase::kCross);
    EXPECT_EQ(animation.cross().x, 0);
    EXPECT_EQ(animation.cross().width, 2);

    // The cross keeps to the banner, grows and shrinks, and turns at both edges.
    bool turned_left = false, turned_up = false, shrank = false;
    // These start values match a cross at x 0 with width 2, so the first pass cannot set a flag
    // without a real turn.
    int last_x = 0, last_y = 0, widest = 0, last_width = 2;
    for (int frame = 0; frame < 5000; ++frame) {
        animation.Step();
        const auto& cross = animation.cross();
        ASSERT_GE(cross.x, 0);
        ASSERT_GE(cross.y, 0);
        ASSERT_LE(cross.x, BannerAnimation::kWidth);
        ASSERT_LE(cross.y, BannerAnimation::kHeight);
        ASSERT_GE(cross.width, 1);
        ASSERT_LE(cross.width, 101);
        turned_left |= cross.x < last_x;
        turned_up |= cross.y < last_y;
        shrank |= cross.width < last_width;
        widest = std::max(widest, cross.width);
        last_x = cross.x;
        last_y = cross.y;
        last_width = cross.width;
    }
    EXPECT_TRUE(turned_left);
    EXPECT_TRUE(turned_up);
    EXPECT_TRUE(shrank);
    EXPECT_GT(widest, 50);
    EXPECT_EQ(animation.phase(), Phase::kCross);

    animation.Toggle();  // the second click
    // Toggle() changes on() at once, but the phase follows at the next Step().
    EXPECT_FALSE(animation.on());
    animation.Step();
    EXPECT_EQ(animation.phase(), Phase::kSlideIn);
    EXPECT_EQ(animation.frame(), 0);
    StepTimes(animation, 150);
    EXPECT_EQ(animation.phase(), Phase::kSlideIn);
    EXPECT_EQ(animation.frame(), 150);
    animation.Step();
    EXPECT_EQ(animation.phase(), Phase::kIdle);
}

TEST(BannerAnimation, TurnedOffWhileSlidingOutComesBackWithoutTheCross) {
    BannerAnimation animation;
    animation.Toggle();
    StepTimes(animation, 10);
    animation.Toggle();
    // 10 + 139 = 149 steps: the slide-out still runs to its end, then goes straight to kSlideIn.
    StepTimes(animation, 139);
    EXPECT_EQ(animation.phase(), Phase::kSlideIn);
    StepTimes(animation, 151);
    EXPECT_EQ(animation.phase(), Phase::kIdle);

    animation.Toggle();
    StepTimes(animation, 200);
    animation.Reset();
    EXPECT_EQ(animation.phase(), Phase::kIdle);
    EXPECT_FALSE(animation.on());
}

}  // namespace
}  // namespace vel
