#pragma once
// The about box's hidden banner animation, frame by frame and free of any drawing: the picture
// slides down out of its frame, a cross of two inverted bands bounces over a black field while the
// animation is on, and the picture then builds up again from the bottom. The window draws each
// frame from this state and advances it on a timer.

namespace vel {

class BannerAnimation {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 150;
    static constexpr int kSlideOutFrames = 149;
    static constexpr int kSlideInFrames = 151;
    static constexpr int kFrameMilliseconds = 20;

    enum class Phase { kIdle, kSlideOut, kCross, kSlideIn };
    // The cross of the current frame: a full-height band at x and a full-width band at y, both
    // `width` thick.
    struct Cross {
        int x = 0;
        int y = 0;
        int width = 2;
    };

    // Whether a click at (x, y), relative to the banner's top-left corner, starts or stops it.
    static bool InHotSpot(int x, int y) { return x >= 284 && x < 300 && y >= 35 && y < 51; }

    // A click on the hot spot: starts the animation when it is idle, else turns it off (the
    // picture then comes back once it has slid out).
    void Toggle();
    // Turns the animation off and shows the picture again at once (the window closes).
    void Reset();
    // Advances to the next frame; the phase becomes kIdle after the last frame of the slide in.
    void Step();

    Phase phase() const { return phase_; }
    // The frame number within a slide phase, from 0.
    int frame() const { return frame_; }
    const Cross& cross() const { return cross_; }
    bool on() const { return on_; }

private:
    void StepCross();
    void StartSlideIn();

    Phase phase_ = Phase::kIdle;
    int frame_ = 0;
    bool on_ = false;
    Cross cross_;
    int right_limit_ = kWidth - 2;
    int bottom_limit_ = kHeight - 2;
    int dx_ = 1;
    int dy_ = 1;
    bool growing_ = true;
};

}  // namespace vel
