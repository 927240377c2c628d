// The bridge contract, checked against every bridge the build produced: each test loads the
// interpreter library and the bridge as the program does, calls the exports and unloads both.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bridge/pyvel_api.h"
#include "java_build.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The Python 3 minor versions whose bridges were built, from the build's list of versions ("311"
// for Python 3.11, "39" for 3.9).
std::vector<int> BuiltMinors() {
    // Dropping the first character removes the major version: "311" becomes 11 and "39" becomes 9.
    // An empty entry in the list would make substr throw.
    std::vector<int> minors;
    std::stringstream list(VELLMORA_PYTHON_BRIDGES);
    for (std::string version; std::getline(list, version, ',');) minors.push_back(std::stoi(version.substr(1)));
    return minors;
}

// GoogleTest accepts only letters, digits and underscores in these names, hence "Python3_11"
// without a dot.
std::string MinorName(const testing::TestParamInfo<int>& info) { return "Python3_" + std::to_string(info.param); }

// Every case of a table, once with every built bridge.
template <typename Case, std::size_t N>
std::vector<std::tuple<int, Case>> WithEveryBridge(const Case (&cases)[N]) {
    // The bridge is the outer loop, so the cases of one version stay together; two bridges and six
    // cases give twelve tuples.
    std::vector<std::tuple<int, Case>> all;
    for (int minor : BuiltMinors())
        for (const Case& c : cases) all.emplace_back(minor, c);
    return all;
}

// Works for any case type with a `name` member. Names must be unique within their table, because
// the version and the name together form the test name, as in "Python3_11_Identity".
template <typename Case>
std::string CaseName(const testing::TestParamInfo<std::tuple<int, Case>>& info) {
    return "Python3_" + std::to_string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

// One loaded bridge with its interpreter, released in the program's order (bridge first).
class LoadedBridge {
public:
    // Loads the interpreter before the bridge. A constructor cannot return a failure, so it stops
    // early with the export pointers still null, and callers must check ok() before they call
    // anything.
    explicit LoadedBridge(int minor) {
        std::string interpreter_name = "libpython3." + std::to_string(minor) + ".so.1.0";
        std::string bridge_path = std::string(VELLMORA_PROGRAM_DIR) + "/libPyVEL3" + std::to_string(minor) + ".so";
        // RTLD_GLOBAL offers the interpreter's symbols to libraries loaded after it. RTLD_NOW
        // makes an unresolved function fail here instead of at its first call.
        interpreter_ = dlopen(interpreter_name.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!interpreter_) {
            // The text is copied at once, since a later dl call may overwrite the loader's own
            // buffer.
            error_ = dlerror();
            return;
        }
        bridge_ = dlopen(bridge_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!bridge_) {
            error_ = dlerror();
            return;
        }
        // dlsym gives null for a name it can't find, which ok() then reports. The export types
        // come from the declarations in the header, so the pointers follow any change of signature
        // there.
        decrypt_ = reinterpret_cast<decltype(&pyvel_DecryptBuffer)>(dlsym(bridge_, kPyvelDecryptBufferName));
        free_ = reinterpret_cast<decltype(&pyvel_FreeBuffer)>(dlsym(bridge_, kPyvelFreeBufferName));
        get_error_ = reinterpret_cast<decltype(&pyvel_GetError)>(dlsym(bridge_, kPyvelGetErrorName));
        stop_ = reinterpret_cast<decltype(&pyvel_StopRun)>(dlsym(bridge_, kPyvelStopRunName));
    }
    ~LoadedBridge() {
        // Either handle can be null after a failed load, so each is closed only if it was opened.
        if (bridge_) dlclose(bridge_);
        if (interpreter_) dlclose(interpreter_);
    }
    // A copy would close the same two handles a second time.
    LoadedBridge(const LoadedBridge&) = delete;
    LoadedBridge& operator=(const LoadedBridge&) = delete;

    bool ok() const { return decrypt_ && free_ && get_error_ && stop_; }
    const std::string& error() const { return error_; }

    struct Run {
        std::optional<Bytes> output;    // none when the call failed
        std::u16string message;         // the bridge's error message; empty on success
        // Starts at a value that is no valid length, so a test that expects 0 after a failure
        // proves that the bridge wrote it.
        std::int32_t output_length = -1;
    };
    // Makes one call through the export and turns its raw results into owned values. The script
    // travels as a C string, so it ends at its first zero byte, while the input has an explicit
    // length and may contain zeros.
    Run Decrypt(const std::string& script, const Bytes& input, const char* function = "vm_decryptUTF8") {
        Run run;
        const char16_t* message = nullptr;
        std::uint8_t* output = decrypt_(script.c_str(), function, input.data(),
                                        static_cast<std::uint32_t>(input.size()), &run.output_length, &message);
        // The message is copied and its pointer is left alone; only the output buffer goes back to
        // the bridge.
        if (message) run.message = message;
        if (output) {
            // The copy has to come before free_, and its size is the length the bridge stored
            // during the call.
            run.output = Bytes(output, output + run.output_length);
            free_(output);
        }
        return run;
    }
    // The Python error text, or none when pyvel_GetError fails.
    std::optional<std::string> Error() {
        // Three outcomes stay distinct: a failed call gives none, no pending error gives an empty
        // string, and a null text despite success shows up as "(null)".
        char* text = nullptr;
        if (!get_error_(&text)) return std::nullopt;
        std::string copy = text ? text : "(null)";
        free_(text);
        return copy;
    }
    // Raw access for calls that Decrypt cannot express, such as those with null out arguments.
    decltype(&pyvel_DecryptBuffer) decrypt() const { return decrypt_; }
    decltype(&pyvel_FreeBuffer) free_buffer() const { return free_; }
    // Meant to be called from another thread while Decrypt is still blocked in a run.
    void Stop() { stop_(); }

private:
    void* interpreter_ = nullptr;
    void* bridge_ = nullptr;
    decltype(&pyvel_DecryptBuffer) decrypt_ = nullptr;
    decltype(&pyvel_FreeBuffer) free_ = nullptr;
    decltype(&pyvel_GetError) get_error_ = nullptr;
    decltype(&pyvel_StopRun) stop_ = nullptr;
    std::string error_;
};

// Gives each test its own loaded bridge, so module globals and a replaced sys.stderr don't leak
// from one test into the next.
class BridgeTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        bridge_.emplace(GetParam());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use
        // bridge() without checking it again.
        ASSERT_TRUE(bridge_->ok()) << bridge_->error();
    }
    void TearDown() override { bridge_.reset(); }

    LoadedBridge& bridge() { return *bridge_; }

private:
    // Optional, because loading waits for SetUp and because a test can unload and reload in the
    // middle by calling TearDown and SetUp.
    std::optional<LoadedBridge> bridge_;
};

// Strips the closing line feeds first, otherwise the last line would be empty: "a\nb\n" becomes
// "a\nb" and gives "b". A text without a line feed is returned whole.
std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    return trimmed.substr(trimmed.rfind('\n') == std::string::npos ? 0 : trimmed.rfind('\n') + 1);
}

// --- Results the script contract accepts -----------------------------------------------------

struct AcceptedCase {
    // Becomes part of the test name, so it must be a plain identifier.
    const char* name;
    const char* script;
    Bytes input;
    Bytes expected;
};

// GoogleTest finds this by argument type and uses it to print a parameter; the default would be a
// dump of the object's bytes.
void PrintTo(const AcceptedCase& c, std::ostream* os) { *os << c.name; }

class AcceptedResults : public testing::TestWithParam<std::tuple<int, AcceptedCase>> {};

TEST_P(AcceptedResults, GiveTheLowBytesOfTheListInOrder) {
    const auto& [minor, c] = GetParam();
    // Loaded per case rather than shared, so no row depends on what an earlier script left behind.
    LoadedBridge bridge(minor);
    ASSERT_TRUE(bridge.ok()) << bridge.error();
    auto run = bridge.Decrypt(c.script, c.input);
    // Checked before the fatal assertion below, so that a failed run still shows the bridge's
    // reason in the report.
    EXPECT_EQ(run.message, u"");
    ASSERT_TRUE(run.output);
    EXPECT_EQ(*run.output, c.expected);
    EXPECT_EQ(run.output_length, static_cast<std::int32_t>(c.expected.size()));
}

// Results keep value modulo 256: 256 gives 0x00, -1 gives 0xFF, 2**31 - 1 (0x7FFFFFFF) gives 0xFF
// and -256 gives 0x00. The empty input row returns its length 0 and then 1 for "equals ()".
const AcceptedCase kAcceptedCases[] = {
    {"Identity", "def vm_decryptUTF8(inBuf):\n    return list(inBuf)\n", {97, 98, 99, 0}, {97, 98, 99, 0}},
    {"ArgumentIsATupleOfInts",
     "def vm_decryptUTF8(inBuf):\n"
     "    assert type(inBuf) is tuple and all(type(b) is int for b in inBuf)\n"
     "    return [len(inBuf)] + list(inBuf)\n",
     {0, 127, 128, 255},
     {4, 0, 127, 128, 255}},
    {"EmptyInputGivesAnEmptyTuple", "def vm_decryptUTF8(inBuf):\n    return [len(inBuf), int(inBuf == ())]\n", {}, {0, 1}},
    {"ValuesWrapToTheirLowEightBits", "def vm_decryptUTF8(inBuf):\n    return [256, -1, 65]\n", {1}, {0x00, 0xFF, 0x41}},
    {"SignedThirtyTwoBitLimitsAreInts", "def vm_decryptUTF8(inBuf):\n    return [2**31 - 1, -2**31, -256]\n", {1},
     {0xFF, 0x00, 0x00}},
    {"TheFunctionMayUseTheModulesOtherNames",
     "def helper(b):\n    return [x ^ 0x20 for x in b]\n"
     "def vm_decryptUTF8(inBuf):\n    return helper(inBuf)\n",
     {'a', 'B'},
     {'A', 'b'}},
};

// The suite expands to the product of built bridges and table rows.
INSTANTIATE_TEST_SUITE_P(Built, AcceptedResults, testing::ValuesIn(WithEveryBridge(kAcceptedCases)),
                         CaseName<AcceptedCase>);

// --- Failures: the message of the step, and what pyvel_GetError gives afterwards ---------------

struct FailureCase {
    const char* name;
    const char* script;
    // Compared in full, so a change of wording in the bridge must be made here too.
    const char16_t* message;
    // The last line of the Python error text; empty when no Python error is pending.
    const char* error_last_line_prefix;
    // Last and with a default, so that a row names a function only when it asks for another one
    // than the script defines.
    const char* function = "vm_decryptUTF8";
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failures : public testing::TestWithParam<std::tuple<int, FailureCase>> {};

TEST_P(Failures, ReportTheStepAndKeepThePythonError) {
    const auto& [minor, c] = GetParam();
    LoadedBridge bridge(minor);
    ASSERT_TRUE(bridge.ok()) << bridge.error();
    // The function name comes from the case, which lets a row request a name that its script
    // lacks.
    auto run = bridge.Decrypt(c.script, {104, 105, 0}, c.function);
    EXPECT_FALSE(run.output);
    // Decrypt starts the length at -1, so 0 here means the bridge reset it.
    EXPECT_EQ(run.output_length, 0);
    EXPECT_EQ(run.message, c.message);
    // Asked for after every failure. Even when the bridge's own check refused the result and no
    // exception was raised, the call has to succeed, with an empty text.
    auto error = bridge.Error();
    ASSERT_TRUE(error);
    if (*c.error_last_line_prefix == '\0') {
        EXPECT_EQ(*error, "");
    } else {
        // rfind with position 0 can match only at the start, which makes this a prefix test. Rows
        // give just the exception type where the rest of the wording may differ between Python
        // versions.
        EXPECT_EQ(LastLine(*error).rfind(c.error_last_line_prefix, 0), 0u) << *error;
        EXPECT_EQ(error->back(), '\n');
    }
}

// The rows fail at different stages: compiling, running the module code, finding the function,
// checking that it is callable, calling it, and checking its result. Exact types are required, so
// True and an int subclass are refused although both are ints to Python. The integer bounds are
// tested one step outside: 2**31 is 2147483648 and -2**31 - 1 is -2147483649.
const FailureCase kFailureCases[] = {
    {"EmptyList", "def vm_decryptUTF8(inBuf):\n    return []\n",
     u"List returned from function is zero-sized, it isn't supported.", ""},
    {"Tuple", "def vm_decryptUTF8(inBuf):\n    return inBuf\n",
     u"Object returned from function isn't list (PyList_CheckExact failed).", ""},
    {"ListSubclass", "class L(list): pass\ndef vm_decryptUTF8(inBuf):\n    return L([1])\n",
     u"Object returned from function isn't list (PyList_CheckExact failed).", ""},
    {"NoneResult", "def vm_decryptUTF8(inBuf):\n    pass\n",
     u"Object returned from function isn't list (PyList_CheckExact failed).", ""},
    {"Bool", "def vm_decryptUTF8(inBuf):\n    return [65, True]\n",
     u"List returned from function contains non-int items (PyInt_CheckExact failed).", ""},
    {"BeyondThirtyTwoBits", "def vm_decryptUTF8(inBuf):\n    return [2**40]\n",
     u"List returned from function contains non-int items (PyInt_CheckExact failed).", ""},
    {"JustAboveInt32", "def vm_decryptUTF8(inBuf):\n    return [2**31]\n",
     u"List returned from function contains non-int items (PyInt_CheckExact failed).", ""},
    {"JustBelowInt32", "def vm_decryptUTF8(inBuf):\n    return [-2**31 - 1]\n",
     u"List returned from function contains non-int items (PyInt_CheckExact failed).", ""},
    {"Float", "def vm_decryptUTF8(inBuf):\n    return [65, 66.0]\n",
     u"List returned from function contains non-int items (PyInt_CheckExact failed).", ""},
    {"IntSubclass", "class I(int): pass\ndef vm_decryptUTF8(inBuf):\n    return [I(65)]\n",
     u"List returned from function contains non-int items (PyInt_CheckExact failed).", ""},
    {"SyntaxError", "def vm_decryptUTF8(inBuf)\n    return [1]\n", u"Py_CompileString failed.", "SyntaxError: "},
    {"ModuleLevelRaise", "raise KeyError('setup')\ndef vm_decryptUTF8(inBuf):\n    return [1]\n",
     u"PyImport_ExecCodeModule failed.", "KeyError: 'setup'"},
    {"MisspeltFunctionName", "def vm_decryptUTF8(inBuf):\n    return [1]\n",
     u"PyObject_GetAttrString failed (probably invalid function name).", "AttributeError: ", "vm_decryptUtf8"},
    {"NotCallable", "vm_decryptUTF8 = [1, 2]\n", u"PyCallable_Check failed.", ""},
    {"FunctionRaises", "def vm_decryptUTF8(inBuf):\n    raise ValueError('wrong key')\n", u"PyObject_CallObject failed.",
     "ValueError: wrong key"},
    {"WrongArgumentCount", "def vm_decryptUTF8():\n    return [1]\n", u"PyObject_CallObject failed.", "TypeError: "},
    {"SystemExitDoesNotEndTheProgram", "import sys\ndef vm_decryptUTF8(inBuf):\n    sys.exit(3)\n",
     u"PyObject_CallObject failed.", "SystemExit: 3"},
};

// CaseName takes the row's name, so a failing test points directly to its script.
INSTANTIATE_TEST_SUITE_P(Built, Failures, testing::ValuesIn(WithEveryBridge(kFailureCases)), CaseName<FailureCase>);

// --- The error text and the interpreter's state between calls ---------------------------------

TEST_P(BridgeTest, ARaisedErrorGivesItsWholeTraceback) {
    const char* script =
        "def check(b):\n"
        "    raise ValueError('bad byte %d' % b[0])\n"
        "def vm_decryptUTF8(inBuf):\n"
        "    return check(inBuf)\n";
    auto run = bridge().Decrypt(script, {7});
    EXPECT_EQ(run.message, u"PyObject_CallObject failed.");
    auto error = bridge().Error();
    ASSERT_TRUE(error);
    // The text has to begin with the traceback header and hold both frames, not just the final
    // message.
    EXPECT_EQ(error->rfind("Traceback (most recent call last):\n", 0), 0u) << *error;
    EXPECT_NE(error->find("File \"vellmora_internal\", line 4, in vm_decryptUTF8\n"), std::string::npos) << *error;
    EXPECT_NE(error->find("File \"vellmora_internal\", line 2, in check\n"), std::string::npos) << *error;
    // The single input byte 7 reaches the message through b[0].
    EXPECT_EQ(LastLine(*error), "ValueError: bad byte 7");
}

TEST_P(BridgeTest, ASyntaxErrorNamesTheModuleAndLine) {
    // The bracket opened on the third line is never closed, so compilation fails before any of the
    // module code runs.
    auto run = bridge().Decrypt("x = 1\ndef vm_decryptUTF8(inBuf):\n    return [1\n", {});
    EXPECT_EQ(run.message, u"Py_CompileString failed.");
    auto error = bridge().Error();
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("File \"vellmora_internal\", line 3"), std::string::npos) << *error;
    EXPECT_EQ(LastLine(*error).rfind("SyntaxError: ", 0), 0u) << *error;
}

TEST_P(BridgeTest, GetErrorTwiceGivesAnEmptyTextTheSecondTime) {
    // The result is ignored on purpose; the run serves to leave an error pending.
    bridge().Decrypt("def vm_decryptUTF8(inBuf):\n    raise ValueError('x')\n", {1});
    auto first = bridge().Error();
    ASSERT_TRUE(first);
    EXPECT_NE(*first, "");
    // Fetching consumes the error, yet a second fetch still succeeds: the text is empty rather
    // than none.
    auto second = bridge().Error();
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, "");
}

TEST_P(BridgeTest, GetErrorWithoutAFailureGivesAnEmptyText) {
    // No run has taken place yet, so this also covers asking right after loading.
    auto error = bridge().Error();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "");
}

TEST_P(BridgeTest, TheNextRunClearsAnErrorThatWasNotFetched) {
    bridge().Decrypt("def vm_decryptUTF8(inBuf):\n    raise ValueError('old')\n", {1});
    // Without clearing at the start of a run, the final check would find the "old" error after a
    // successful call.
    auto run = bridge().Decrypt("def vm_decryptUTF8(inBuf):\n    return [5]\n", {1});
    ASSERT_TRUE(run.output);
    EXPECT_EQ(*run.output, Bytes{5});
    auto error = bridge().Error();
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "");
}

TEST_P(BridgeTest, WhatTheScriptWritesToStderrIsDroppedFromTheErrorText) {
    // Writes noise at both points where script code runs, in the module body and in the function,
    // before the error is raised.
    const char* script =
        "import sys\n"
        "sys.stderr.write('noise from the module\\n')\n"
        "def vm_decryptUTF8(inBuf):\n"
        "    print('noise from the call', file=sys.stderr)\n"
        "    raise ValueError('the real error')\n";
    bridge().Decrypt(script, {1});
    auto error = bridge().Error();
    ASSERT_TRUE(error);
    // Searches the whole text, as leaked output would appear ahead of the traceback and not in its
    // last line.
    EXPECT_EQ(error->find("noise"), std::string::npos) << *error;
    EXPECT_EQ(LastLine(*error), "ValueError: the real error");
}

// A script may replace sys.stderr (by mistake, or to silence a library): its traceback, and those of
// every later run, must still reach the error text.
TEST_P(BridgeTest, AScriptThatReplacesStderrStillGivesItsTraceback) {
    // The replacement stays in the interpreter's sys module after this run, which is why the
    // second script, which doesn't touch stderr, is needed as well.
    bridge().Decrypt("import io, sys\nsys.stderr = io.StringIO()\ndef vm_decryptUTF8(inBuf):\n    raise ValueError('first')\n", {1});
    auto first = bridge().Error();
    ASSERT_TRUE(first);
    EXPECT_EQ(LastLine(*first), "ValueError: first") << *first;
    bridge().Decrypt("def vm_decryptUTF8(inBuf):\n    raise KeyError('second')\n", {1});
    auto second = bridge().Error();
    ASSERT_TRUE(second);
    // Python prints a KeyError with the repr of its key, hence the inner quotes.
    EXPECT_EQ(LastLine(*second), "KeyError: 'second'") << *second;
}

TEST_P(BridgeTest, ANonAsciiErrorTextComesBackAsUtf8) {
    // The doubled backslashes leave the escapes for Python to read, so the script itself is plain
    // ASCII. U+00FC must come back as the bytes C3 BC and U+2603 as E2 98 83.
    bridge().Decrypt("def vm_decryptUTF8(inBuf):\n    raise ValueError('Schl\\u00fcssel \\u2603')\n", {1});
    auto error = bridge().Error();
    ASSERT_TRUE(error);
    EXPECT_EQ(LastLine(*error), "ValueError: Schl\xC3\xBCssel \xE2\x98\x83");
}

// Counts its runs in a module global: 0 on the first run.
constexpr const char* kCountingScript =
    "try:\n"
    "    runs += 1\n"
    "except NameError:\n"
    "    runs = 0\n"
    "def vm_decryptUTF8(inBuf):\n"
    "    return [runs]\n";

// The first run hits the NameError and sets 0; later runs find the global still there and count to
// 1 and 2. Comparing the optional directly also fails cleanly when a run gives no output.
TEST_P(BridgeTest, AModuleGlobalSurvivesToTheNextRun) {
    EXPECT_EQ(bridge().Decrypt(kCountingScript, {0}).output, Bytes{0});
    EXPECT_EQ(bridge().Decrypt(kCountingScript, {0}).output, Bytes{1});
    EXPECT_EQ(bridge().Decrypt(kCountingScript, {0}).output, Bytes{2});
}

TEST_P(BridgeTest, TheModuleCodeRunsAgainOnEveryCall) {
    // A script that changes its function between runs gets the new one.
    EXPECT_EQ(bridge().Decrypt("def vm_decryptUTF8(inBuf):\n    return [1]\n", {0}).output, Bytes{1});
    // Returning 1 again would mean that the bridge had kept the first function instead of running
    // the new module code.
    EXPECT_EQ(bridge().Decrypt("def vm_decryptUTF8(inBuf):\n    return [2]\n", {0}).output, Bytes{2});
}

TEST_P(BridgeTest, AStartedInterpreterSurvivesABrokenCapture) {
    // A script that closes sys.stderr makes the error text unavailable, nothing worse.
    bridge().Decrypt("import sys\nsys.stderr.close()\ndef vm_decryptUTF8(inBuf):\n    raise ValueError()\n", {1});
    // None, not an empty text: this is the case where the call itself reports failure.
    EXPECT_FALSE(bridge().Error());
    auto run = bridge().Decrypt("def vm_decryptUTF8(inBuf):\n    return [3]\n", {1});
    EXPECT_EQ(run.output, Bytes{3});
}

// The program runs scripts on a worker thread and stops one from another thread: the run ends
// with a KeyboardInterrupt, also when the script catches it, its report can be had on a third
// thread, and the next run is not affected.
TEST_P(BridgeTest, ARunOnAnotherThreadIsStoppedFromAThirdAndTheNextRunWorks) {
    // Each script signals through the file named by STARTED and then loops forever, so only a stop
    // can end it. Two of them swallow BaseException, which includes KeyboardInterrupt, and the
    // message tells in which stage the stop arrived.
    const struct {
        const char* name;
        const char* script;
        const char16_t* message;
    } cases[] = {
        {"CatchingLoop",
         "def vm_decryptUTF8(inBuf):\n"
         "    open(STARTED, 'w').close()\n"
         "    while True:\n"
         "        try:\n"
         "            while True:\n"
         "                pass\n"
         "        except BaseException:\n"
         "            pass\n",
         u"PyObject_CallObject failed."},
        {"ModuleLevelLoop",
         "open(STARTED, 'w').close()\nwhile True:\n    pass\ndef vm_decryptUTF8(inBuf):\n    return [1]\n",
         u"PyImport_ExecCodeModule failed."},
        {"CatchingInAFinally",
         "def vm_decryptUTF8(inBuf):\n"
         "    open(STARTED, 'w').close()\n"
         "    try:\n"
         "        while True:\n"
         "            pass\n"
         "    finally:\n"
         "        while True:\n"
         "            try:\n"
         "                pass\n"
         "            except BaseException:\n"
         "                pass\n",
         u"PyObject_CallObject failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script makes a file once it is where the case stops it (inside the function, or in
        // the module's own code), so the stop never lands in another stage of the run.
        vel::test::TempDir dir;
        // Exists only once the script has created it, and each case has a fresh directory, so a
        // file from an earlier case can't release the stopper too soon.
        const auto started = dir.path() / "started";
        // The raw string keeps backslashes in the path as they are. The assignment becomes the
        // script's first line, ahead of its own code.
        const std::string script = "STARTED = r'" + started.string() + "'\n" + c.script;
        LoadedBridge::Run run;
        // Written by the worker and polled by the stopper, hence atomic. The plain `run` needs no
        // lock because it is read only after the worker has been joined.
        std::atomic<bool> ended{false};
        std::thread worker([&] {
            run = bridge().Decrypt(script, {104, 105, 0});
            ended = true;
        });
        // Also watches `ended`, so a script that fails before it creates the file doesn't leave
        // this thread waiting forever.
        std::thread stopper([&] {
            while (!ended && !std::filesystem::exists(started)) std::this_thread::yield();
            // A stop that lands between two bytecodes of a handler may be caught, so it is asked
            // until the run ends.
            while (!ended) {
                bridge().Stop();
                std::this_thread::yield();
            }
        });
        // Both threads use locals by reference and must be finished before those go out of scope.
        // The worker returns only when the stop has worked, so a stop without effect shows as a
        // hang.
        worker.join();
        stopper.join();
        EXPECT_FALSE(run.output);
        EXPECT_EQ(run.message, c.message);
        auto error = bridge().Error();  // on this thread, not the run's
        ASSERT_TRUE(error);
        // Compares just the start, which holds with or without text after the exception's name.
        EXPECT_EQ(LastLine(*error).rfind("KeyboardInterrupt", 0), 0u) << *error;

        bridge().Stop();  // between runs: nothing happens
        // Loops 200000 times so that a stop wrongly kept from before would have bytecodes to
        // interrupt; the slice then leaves 1 and 2.
        auto next = bridge().Decrypt("def vm_decryptUTF8(inBuf):\n    return [x + 1 for x in range(200000)][:2]\n", {0});
        EXPECT_EQ(next.message, u"");
        EXPECT_EQ(next.output, (Bytes{1, 2}));
    }
}

TEST_P(BridgeTest, AllByteValuesAndLongInputsPassThrough) {
    Bytes input(100000);
    // 7 and 256 share no factor, so any 256 neighbouring positions hold every byte value once: 0,
    // 7, up to 252, then 259 wraps to 3.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(i * 7);
    auto run = bridge().Decrypt("def vm_decryptUTF8(inBuf):\n    return list(inBuf)\n", input);
    ASSERT_TRUE(run.output);
    EXPECT_EQ(*run.output, input);
}

TEST_P(BridgeTest, MissingOutArgumentsAreRefusedWithoutACrash) {
    // Calls the export directly, since Decrypt always passes both out pointers. Each call leaves
    // out one of them and must return null although the script is valid.
    const char16_t* message = nullptr;
    std::int32_t length = 0;
    std::uint8_t byte = 1;
    const char* script = "def vm_decryptUTF8(inBuf):\n    return [1]\n";
    EXPECT_EQ(bridge().decrypt()(script, "vm_decryptUTF8", &byte, 1, nullptr, &message), nullptr);
    EXPECT_EQ(bridge().decrypt()(script, "vm_decryptUTF8", &byte, 1, &length, nullptr), nullptr);
    // Releasing null must do nothing; Error() also hands over whatever pointer it got, null
    // included.
    bridge().free_buffer()(nullptr);
}

TEST_P(BridgeTest, ReloadingStartsAFreshInterpreter) {
    EXPECT_EQ(bridge().Decrypt(kCountingScript, {0}).output, Bytes{0});
    EXPECT_EQ(bridge().Decrypt(kCountingScript, {0}).output, Bytes{1});
    // Unloads bridge and interpreter, then loads them again within the same process. A count of 0
    // afterwards shows that the module global is gone, where a surviving interpreter would give 2.
    // GoogleTest's own TearDown later releases the second load.
    TearDown();
    SetUp();
    EXPECT_EQ(bridge().Decrypt(kCountingScript, {0}).output, Bytes{0});
}

// An interpreter that cannot start (here: its standard library is not where PYTHONHOME says) must
// not take the program down; the bridge loads and refuses every run with a message instead.
class BrokenInterpreter : public testing::TestWithParam<int> {};

TEST_P(BrokenInterpreter, EveryRunFailsWithAMessage) {
    const char* saved = std::getenv("PYTHONHOME");
    // Copied before setenv, which may invalidate the pointer that getenv returned. None records
    // that the variable was not set at all.
    std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("PYTHONHOME", "/nonexistent/vellmora-python-home", 1);
    {
        // The inner scope unloads this bridge and its interpreter before the environment is
        // restored and the second load begins.
        LoadedBridge bridge(GetParam());
        // Loading has to succeed even here; the failure belongs to the run and its message.
        ASSERT_TRUE(bridge.ok()) << bridge.error();
        auto run = bridge.Decrypt("def vm_decryptUTF8(inBuf):\n    return [1]\n", {1});
        EXPECT_FALSE(run.output);
        EXPECT_EQ(run.message, u"The Python interpreter could not be started.");
        // With no interpreter running there is no error text to fetch, so the call fails instead
        // of giving an empty one.
        EXPECT_FALSE(bridge.Error());
    }
    // An unset variable is removed again rather than set to an empty string, so later tests see
    // the environment they started with.
    if (previous) setenv("PYTHONHOME", previous->c_str(), 1);
    else unsetenv("PYTHONHOME");
    // The next load starts a working interpreter again.
    LoadedBridge bridge(GetParam());
    // A failed load would leave the export pointers null, so this line relies on the exports
    // having been found.
    EXPECT_EQ(bridge.Decrypt("def vm_decryptUTF8(inBuf):\n    return [1]\n", {1}).output, Bytes{1});
}

// These suites take only the version, so MinorName is enough to name them.
INSTANTIATE_TEST_SUITE_P(Built, BridgeTest, testing::ValuesIn(BuiltMinors()), MinorName);
INSTANTIATE_TEST_SUITE_P(Built, BrokenInterpreter, testing::ValuesIn(BuiltMinors()), MinorName);

}  // namespace
