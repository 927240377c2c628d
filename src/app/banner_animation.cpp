/*
 * Drives the banner through idle, slide out, cross and slide in, with at most one phase change per
 * Step. Toggle starts a run only from idle; during a run it just flips on_, which Step reads when
 * the slide out ends and on each cross frame.
 */
#include "app/banner_animation.h"

namespace vel {

void BannerAnimation::Toggle() {
    if (phase_ == Phase::kIdle) {
        on_ = true;
        phase_ = Phase::kSlideOut;
        frame_ = 0;
        return;
    }
    on_ = !on_;
}

void BannerAnimation::Reset() { *this = BannerAnimation(); }

void BannerAnimation::StartSlideIn() {
    phase_ = Phase::kSlideIn;
    frame_ = 0;
}

void BannerAnimation::Step() {
    switch (phase_) {
        case Phase::kIdle: return;
        case Phase::kSlideOut:
            if (++frame_ < kSlideOutFrames) return;
            if (!on_) {
                StartSlideIn();
                return;
            }
            phase_ = Phase::kCross;
            frame_ = 0;
            cross_ = Cross();
            right_limit_ = kWidth - 2;
            bottom_limit_ = kHeight - 2;
            dx_ = dy_ = 1;
            growing_ = true;
            return;
        case Phase::kCross:
            if (!on_) {
                StartSlideIn();
                return;
            }
            StepCross();
            return;
        case Phase::kSlideIn:
            if (++frame_ >= kSlideInFrames) {
                phase_ = Phase::kIdle;
                frame_ = 0;
                // Overrides any Toggle made during the slide in, so idle is entered with the
                // animation off.
                on_ = false;
            }
            return;
    }
}

void BannerAnimation::StepCross() {
    int& w = cross_.width;
    const bool right_and_down = dx_ > 0 && dy_ > 0;
    const bool left_and_up = dx_ < 0 && dy_ < 0;
    if (growing_) {
        if (w >= 100 || w + cross_.x >= kWidth || w + cross_.y >= kHeight) {
            growing_ = false;
        } else {
            const int grow = right_and_down ? 1 : 2;
            w += grow;
            // Each limit plus the width stays equal to the banner's size: width 2 gives 398 and
            // 148, and growing by 2 gives 396 and 146.
            right_limit_ -= grow;
            bottom_limit_ -= grow;
        }
    } else if (w < 3) {
        growing_ = true;
    } else {
        // The smallest width is 1: a width of 3 still passes the test above and may lose 2.
        const int shrink = left_and_up ? 1 : 2;
        w -= shrink;
        right_limit_ += shrink;
        bottom_limit_ += shrink;
    }
    cross_.x += dx_;
    if (cross_.x >= right_limit_) dx_ = -1;
    if (cross_.x <= 0) dx_ = 1;
    cross_.y += dy_;
    if (cross_.y >= bottom_limit_) dy_ = -1;
    if (cross_.y <= 0) dy_ = 1;
}

}  // namespace vel
