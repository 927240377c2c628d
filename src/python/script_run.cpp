#include "python/script_run.h"

#include <utility>

#include "base/text_convert.h"

namespace vel {

namespace {

// A stop asked before the run reached the script (or that the script outran) is asked again at
// this pace until the run has ended.
constexpr std::chrono::milliseconds kStopRepeat{10};

}  // namespace

ScriptRun::ScriptRun(const BridgeEntryPoints& bridge, std::string script, std::vector<std::uint8_t> input,
                     std::chrono::milliseconds time_limit, std::function<void()> finished)
    : bridge_(bridge),
      script_(std::move(script)),
      input_(std::move(input)),
      time_limit_(time_limit),
      finished_(std::move(finished)),
      watchdog_([this] { Watch(); }),
      worker_([this] { Work(); }) {}

ScriptRun::~ScriptRun() {
    Cancel();
    worker_.join();
    watchdog_.join();
}

void ScriptRun::Cancel() {
    {
        std::lock_guard lock(mutex_);
        cancel_ = true;
    }
    changed_.notify_all();
}

void ScriptRun::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
}

ScriptRun::Stop ScriptRun::stop() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

void ScriptRun::Work() {
    ScriptOutcome outcome = RunDecryptScript(bridge_, script_, input_);
    {
        std::lock_guard lock(mutex_);
        outcome_ = std::move(outcome);
        done_ = true;
    }
    changed_.notify_all();
    if (finished_) finished_();
}

void ScriptRun::Watch() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, time_limit_, [this] { return done_ || cancel_; });
    if (done_) return;
    stop_ = cancel_ ? Stop::kCancelled : Stop::kTimedOut;
    while (!done_) {
        // The bridge's stop waits for the interpreter's lock, which the run may hold for a while.
        lock.unlock();
        bridge_.stop_run();
        lock.lock();
        changed_.wait_for(lock, kStopRepeat, [this] { return done_; });
    }
}

std::u16string TimeLimitText(std::chrono::milliseconds limit) {
    const auto count = limit.count();
    const bool whole_seconds = count % 1000 == 0;
    const auto number = whole_seconds ? count / 1000 : count;
    std::u16string unit = whole_seconds ? u" second" : u" millisecond";
    if (number != 1) unit += u's';
    return AsciiToUtf16(std::to_string(number)) + unit;
}

}  // namespace vel
