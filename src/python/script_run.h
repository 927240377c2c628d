#pragma once
// One run of a decryption script over the bytes of one constant, on a thread of its own, so that
// the window that started it stays responsive. The run can be cancelled from any thread, and it is
// stopped when it outlives its time limit; both go through the bridge's stop.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "python/python_bridge.h"
#include "python/script_runner.h"

namespace vel {

class ScriptRun {
public:
    enum class Stop { kNone, kCancelled, kTimedOut };

    // How long one run may take unless told otherwise: no decryption of one string needs anywhere
    // near this long, and a script that never ends must not keep the window busy for good.
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{10'000};

    // Starts the run at once. `finished` is called on the run's thread when the outcome is there;
    // it must not destroy the run.
    ScriptRun(const BridgeEntryPoints& bridge, std::string script, std::vector<std::uint8_t> input,
              std::chrono::milliseconds time_limit, std::function<void()> finished);
    // Cancels a run still going and waits for it to end.
    ~ScriptRun();
    ScriptRun(const ScriptRun&) = delete;
    ScriptRun& operator=(const ScriptRun&) = delete;

    // Asks the run to stop; returns at once.
    void Cancel();
    // Waits until the run has ended.
    void Wait();

    // Valid once the run has ended.
    const ScriptOutcome& outcome() const { return outcome_; }
    // Whether, and why, the run was asked to stop.
    Stop stop() const;

private:
    void Work();
    void Watch();

    BridgeEntryPoints bridge_;
    std::string script_;
    std::vector<std::uint8_t> input_;
    std::chrono::milliseconds time_limit_;
    std::function<void()> finished_;
    ScriptOutcome outcome_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool cancel_ = false;
    Stop stop_ = Stop::kNone;
    // Started last, when everything they use is there.
    std::thread watchdog_;
    std::thread worker_;
};

// "10 seconds", "1 second", "250 milliseconds": a time limit as the messages say it.
std::u16string TimeLimitText(std::chrono::milliseconds limit);

}  // namespace vel
