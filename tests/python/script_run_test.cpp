// Script runs on a thread of their own, stopped by Cancel or by their time limit, through the real
// bridge.

#include "python/script_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "bridge_fixture.h"

namespace vel::test {
namespace {

using namespace std::chrono_literals;

// The inner loop spins; the outer one catches whatever is raised, KeyboardInterrupt included, and
// starts over. Interrupting it once is therefore not enough to end it.
constexpr char kEndless[] =
    "def vm_decryptUTF8(inBuf):\n"
    "    while True:\n"
    "        try:\n"
    "            while True:\n"
    "                pass\n"
    "        except BaseException:\n"
    "            pass\n";
// The slice drops the zero that ends the input, so {'a', 'b', 0} comes back as {'a', 'b'}.
constexpr char kEcho[] = "def vm_decryptUTF8(inBuf):\n    return list(inBuf[:-1])\n";

class ScriptRunTest : public testing::Test {
protected:
    void SetUp() override {
        const PythonVersionInfo* row = NewestBuiltRow();
        ASSERT_TRUE(row);
        ASSERT_TRUE(bridge_.LoadPythonVersion(row->version)) << bridge_.load_error();
        // entry_points() dereferences the pointer from the bridge, so the tests may go on only
        // when it is bound.
        ASSERT_TRUE(bridge_.bound());
    }
    const BridgeEntryPoints& entry_points() { return *bridge_.entry_points(); }

    // As a member it outlives the runs, which are local to the test bodies and call into it.
    PythonBridge bridge_{Utf8ToUtf16(VELLMORA_PROGRAM_DIR "/")};
};

TEST_F(ScriptRunTest, AQuickRunGivesItsBytesAndCallsFinishedOnce) {
    // Atomic because the callback may come from the run's own thread.
    std::atomic<int> finished{0};
    {
        ScriptRun run(entry_points(), kEcho, {'a', 'b', 0}, ScriptRun::kDefaultTimeLimit, [&] { ++finished; });
        run.Wait();
        EXPECT_EQ(run.outcome().output, (std::vector<std::uint8_t>{'a', 'b'}));
        EXPECT_EQ(run.stop(), ScriptRun::Stop::kNone);
    }
    // Checked after the run is destroyed, so a second call from the destructor would be counted as
    // well.
    EXPECT_EQ(finished, 1);
}

// Cancel right after the start: the run may not have reached the script yet, and the script
// catches what stops it; it is stopped all the same, and the next run works.
TEST_F(ScriptRunTest, CancelStopsAScriptThatNeverEnds) {
    // The limit of an hour leaves Cancel as the one thing that can end this run in time.
    ScriptRun run(entry_points(), kEndless, {0}, std::chrono::hours(1), nullptr);
    run.Cancel();
    run.Wait();
    EXPECT_FALSE(run.outcome().output);
    EXPECT_EQ(run.stop(), ScriptRun::Stop::kCancelled);
    ASSERT_TRUE(run.outcome().python_error);
    // rfind from position 0 gives 0 exactly when the text starts with the word.
    EXPECT_EQ(PythonExceptionText(*run.outcome().python_error).rfind("KeyboardInterrupt", 0), 0u);

    // Starts while the cancelled run object still exists; a leftover interrupt would stop this
    // script too.
    ScriptRun next(entry_points(), kEcho, {'x', 0}, ScriptRun::kDefaultTimeLimit, nullptr);
    next.Wait();
    EXPECT_EQ(next.outcome().output, (std::vector<std::uint8_t>{'x'}));
    EXPECT_EQ(next.stop(), ScriptRun::Stop::kNone);
}

TEST_F(ScriptRunTest, TheTimeLimitStopsAScriptThatNeverEnds) {
    ScriptRun run(entry_points(), kEndless, {0}, 1ms, nullptr);
    run.Wait();
    EXPECT_FALSE(run.outcome().output);
    EXPECT_EQ(run.stop(), ScriptRun::Stop::kTimedOut);
}

TEST_F(ScriptRunTest, ARunStillGoingIsStoppedWhenTheRunGoes) {
    std::atomic<int> finished{0};
    { ScriptRun run(entry_points(), kEndless, {0}, std::chrono::hours(1), [&] { ++finished; }); }
    // Nobody called Wait or Cancel: the destructor stops the script and has the callback done
    // before it returns.
    EXPECT_EQ(finished, 1);
}

// 250 ms is no whole number of seconds and so is given in milliseconds; a count of 1 takes the
// singular.
TEST(TimeLimitText, SaysTheLimitInWholeSecondsOrMilliseconds) {
    EXPECT_EQ(TimeLimitText(10s), u"10 seconds");
    EXPECT_EQ(TimeLimitText(1s), u"1 second");
    EXPECT_EQ(TimeLimitText(250ms), u"250 milliseconds");
    EXPECT_EQ(TimeLimitText(1ms), u"1 millisecond");
}

}  // namespace
}  // namespace vel::test
