// Running decryption scripts over Utf8 constants through the real bridge, loading script files,
// the example scripts shipped in the program's scripts folder, and PYTHONPATH.

#include "python/script_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "bridge_fixture.h"
#include "java_build.h"
#include "model/class_file.h"
#include "model/constant_pool.h"
#include "scripted_interaction.h"

namespace vel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Adds no terminating zero and keeps zeros inside the view, since it goes by the view's length.
Bytes AsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// PYTHONPATH as it was before the test, put back afterwards.
class PythonPathGuard {
public:
    PythonPathGuard() {
        // Copied into a string, because a later setenv or unsetenv may invalidate the pointer that
        // getenv returned.
        if (const char* value = std::getenv("PYTHONPATH")) saved_ = value;
    }
    ~PythonPathGuard() {
        // An absent value means the variable was not set, which is not the same as empty, so it is
        // removed again instead of being set to "".
        if (saved_) setenv("PYTHONPATH", saved_->c_str(), 1);
        else unsetenv("PYTHONPATH");
    }

private:
    std::optional<std::string> saved_;
};

// Tells an unset variable (no value) from an empty one (an empty string), which the cases below
// keep apart.
std::optional<std::string> PythonPath() {
    const char* value = std::getenv("PYTHONPATH");
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// --- PYTHONPATH --------------------------------------------------------------------------------

struct PythonPathCase {
    // Becomes the end of the test's name unchanged, so it may hold letters, digits and underscores
    // only.
    const char* name;
    // The variable before the call: no value means unset, "" means set but empty.
    std::optional<std::string> before;
    std::u16string directory;
    bool ok;
    // The variable after the call; where the directory is refused it equals the value before.
    std::optional<std::string> after;
};

// GoogleTest finds this by argument-dependent lookup and prints the name, where it would otherwise
// dump the bytes of the struct.
void PrintTo(const PythonPathCase& c, std::ostream* os) { *os << c.name; }

class AddScriptsToPythonPathTest : public testing::TestWithParam<PythonPathCase> {};

TEST_P(AddScriptsToPythonPathTest, AppendsTheDirectoryOnce) {
    const PythonPathCase& c = GetParam();
    // Taken before the variable is changed, so that it saves the value from outside the test, and
    // it restores it even when a check fails.
    PythonPathGuard guard;
    if (c.before) setenv("PYTHONPATH", c.before->c_str(), 1);
    else unsetenv("PYTHONPATH");
    EXPECT_EQ(AddScriptsToPythonPath(c.directory), c.ok);
    EXPECT_EQ(PythonPath(), c.after);
    // A second call with the same directory changes nothing.
    AddScriptsToPythonPath(c.directory);
    EXPECT_EQ(PythonPath(), c.after);
}

// Entries are compared whole: "/opt/vel/scripts/old" starts like the new directory but is a
// different entry, so the directory is still appended. A colon separates the entries, so a
// directory that contains one would be read as two and is refused, as is an empty one. The
// directory is stored as UTF-8: the character U+00FC becomes the bytes C3 BC.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddScriptsToPythonPathTest,
    testing::Values(
        PythonPathCase{"Unset", std::nullopt, u"/opt/vel/scripts/", true, "/opt/vel/scripts/"},
        PythonPathCase{"EmptyCountsAsUnset", "", u"/opt/vel/scripts/", true, "/opt/vel/scripts/"},
        PythonPathCase{"Appended", "/home/me/py", u"/opt/vel/scripts/", true, "/home/me/py:/opt/vel/scripts/"},
        PythonPathCase{"AlreadyThere", "/a:/opt/vel/scripts/:/b", u"/opt/vel/scripts/", true,
                       "/a:/opt/vel/scripts/:/b"},
        PythonPathCase{"APrefixOfAnotherEntryIsNotThere", "/opt/vel/scripts/old", u"/opt/vel/scripts/", true,
                       "/opt/vel/scripts/old:/opt/vel/scripts/"},
        PythonPathCase{"NonAsciiDirectory", std::nullopt, u"/home/j\u00fcrgen/vel/scripts/", true,
                       "/home/j\xC3\xBCrgen/vel/scripts/"},
        PythonPathCase{"AColonCannotBeCarried", "/a", u"/odd:name/scripts/", false, "/a"},
        PythonPathCase{"EmptyDirectory", "/a", u"", false, "/a"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Loading script files ----------------------------------------------------------------------

TEST(LoadScriptFile, ReadsTheChosenFileAsItIs) {
    TempDir dir;
    // The CR LF line ends must survive loading; it is RunDecryptScript that takes the carriage
    // returns out, just before a script runs.
    std::string text = "# comment\r\ndef vm_decryptUTF8(inBuf):\r\n    return [1]\r\n";
    WriteBytes(dir.path() / "s.py", AsBytes(text));
    ScriptedInteraction interaction;
    // The path that the scripted file chooser will answer with, in place of a user.
    interaction.file_answers.push_back(Utf8ToUtf16((dir.path() / "s.py").string()));
    CLogMemory logger;
    auto file = LoadScriptFile(interaction, &logger, nullptr, u"/usr/share/vellmora/scripts/");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->text, text);
    EXPECT_EQ(file->path, Utf8ToUtf16((dir.path() / "s.py").string()));

    // One prompt in all, the file chooser; the checks below fix its filters, and that it opens in
    // the directory passed as the last argument.
    ASSERT_EQ(interaction.prompts.size(), 1u);
    const auto& prompt = interaction.prompts[0];
    EXPECT_EQ(prompt.kind, ScriptedInteraction::Prompt::kOpenFile);
    ASSERT_EQ(prompt.file_options.filters.size(), 2u);
    EXPECT_EQ(prompt.file_options.filters[0].name, u"Python .py files");
    EXPECT_EQ(prompt.file_options.filters[0].pattern, u"*.py");
    EXPECT_EQ(prompt.file_options.filters[1].name, u"All files");
    EXPECT_EQ(prompt.file_options.filters[1].pattern, u"*.*");
    EXPECT_TRUE(prompt.file_options.must_exist);
    EXPECT_EQ(prompt.file_options.initial_name, u"");
    EXPECT_EQ(prompt.file_options.initial_directory, u"/usr/share/vellmora/scripts/");
}

TEST(LoadScriptFile, AnEmptyFileGivesAnEmptyText) {
    TempDir dir;
    WriteBytes(dir.path() / "empty.py", {});
    ScriptedInteraction interaction;
    interaction.file_answers.push_back(Utf8ToUtf16((dir.path() / "empty.py").string()));
    auto file = LoadScriptFile(interaction, nullptr, nullptr);
    // An empty file is a success with an empty text, to be told apart from the missing result that
    // a cancel or a read error gives.
    ASSERT_TRUE(file);
    EXPECT_EQ(file->text, "");
}

TEST(LoadScriptFile, CancelGivesNone) {
    ScriptedInteraction interaction;
    // An answer without a value stands for the user closing the file chooser.
    interaction.file_answers.push_back(std::nullopt);
    EXPECT_FALSE(LoadScriptFile(interaction, nullptr, nullptr));
}

TEST(LoadScriptFile, AFileThatCannotBeReadGivesNoneAndTellsTheLogger) {
    TempDir dir;
    ScriptedInteraction interaction;
    interaction.file_answers.push_back(Utf8ToUtf16((dir.path() / "missing.py").string()));
    CLogMemory logger;
    EXPECT_FALSE(LoadScriptFile(interaction, &logger, nullptr));
    // The reason goes to the logger, and the caller gets just the missing result.
    EXPECT_NE(logger.text().find("Cannot open"), std::string::npos) << logger.text();
    EXPECT_EQ(interaction.prompts.size(), 1u);  // the file chooser only: no message box
}

// --- Running scripts over Utf8 constants -------------------------------------------------------

class DecryptUtf8EntryTest : public testing::Test {
protected:
    void SetUp() override {
        const PythonVersionInfo* row = NewestBuiltRow();
        ASSERT_TRUE(row);
        ASSERT_TRUE(bridge_.LoadPythonVersion(row->version)) << bridge_.load_error();
        // Checked here because Run dereferences entry_points().
        ASSERT_TRUE(bridge_.bound());
    }

    // Runs the script as the decrypters do, over a constant holding `content`; the messages call
    // the script test.py.
    std::unique_ptr<CONSTANT_Utf8_info> Run(std::string_view content, std::string script) {
        // The span views a temporary that ends with this statement, so it is good for the
        // constructor call and no longer.
        CONSTANT_Utf8_info entry(&logger_, std::span<const std::uint8_t>(AsBytes(content)));
        // The run yields an outcome, which DecryptedEntry turns into a new constant, or into a
        // prompt and a null result on failure. The script is a by-value parameter because
        // RunDecryptScript edits the string it is given.
        return DecryptedEntry(RunDecryptScript(*bridge_.entry_points(), script, entry.Bytes()), interaction_, &logger_,
                              nullptr, u"test.py");
    }
    // The one prompt the run showed.
    const ScriptedInteraction::Prompt& OnlyPrompt() {
        // The expectation does not stop the test, so with no prompt at all an empty one is
        // returned instead of indexing an empty vector. It is static because a reference to it
        // leaves the function.
        EXPECT_EQ(interaction_.prompts.size(), 1u);
        static const ScriptedInteraction::Prompt none{};
        return interaction_.prompts.empty() ? none : interaction_.prompts[0];
    }

    PythonBridge bridge_{Utf8ToUtf16(VELLMORA_PROGRAM_DIR "/")};
    ScriptedInteraction interaction_;
    // The constants returned by Run keep a pointer to this logger, so they must not outlive the
    // fixture.
    CLogMemory logger_;
};

TEST_F(DecryptUtf8EntryTest, TheScriptGetsTheStoredBytesAndTheTerminatingZero) {
    auto result = Run("abc",
                      "def vm_decryptUTF8(inBuf):\n"
                      "    assert inBuf == (97, 98, 99, 0), inBuf\n"
                      "    return list(inBuf)\n");
    ASSERT_TRUE(result);
    // The script's bytes are the new string: abc and the zero it was given, then the new terminator.
    EXPECT_EQ(result->Bytes(), (Bytes{'a', 'b', 'c', 0, 0}));
    // String() leaves out the final terminator but counts the zero that the script returned: a, b,
    // c and 0 make 4.
    EXPECT_EQ(result->String().size(), 4u);
    EXPECT_EQ(result->tag(), kTagUtf8);
    EXPECT_FALSE(result->error());
    EXPECT_EQ(result->logger(), &logger_);
    // A successful run shows the user nothing.
    EXPECT_TRUE(interaction_.prompts.empty());
}

TEST_F(DecryptUtf8EntryTest, ResultBytesAreStoredAsTheyAre) {
    // Not valid UTF-8, with a zero inside: kept byte for byte.
    auto result = Run("x", "def vm_decryptUTF8(inBuf):\n    return [0xC0, 0x80, 0, 0xFF]\n");
    ASSERT_TRUE(result);
    // The last 0 is the added terminator; the one before 0xFF belongs to the result. Whether such
    // bytes may go into a class is not decided at this step but by UnstorableDecryption.
    EXPECT_EQ(result->Bytes(), (Bytes{0xC0, 0x80, 0, 0xFF, 0}));
}

TEST_F(DecryptUtf8EntryTest, CarriageReturnsAreRemovedFromTheScriptInPlace) {
    // CR LF line ends would not compile; the CR inside the string literal goes too.
    std::string script = "def vm_decryptUTF8(inBuf):\r\n    return list(b'a\rb')\r\n";
    // Called directly and not through Run, so that the change to the script string can be seen
    // afterwards.
    auto outcome = RunDecryptScript(*bridge_.entry_points(), script, AsBytes("x"));
    EXPECT_EQ(outcome.output, AsBytes("ab"));
    EXPECT_EQ(script, "def vm_decryptUTF8(inBuf):\n    return list(b'ab')\n");
}

// The report names the script and leads with what went wrong: Python's exception, or the broken
// rule of the script contract when Python raised nothing; Python's whole report follows.
TEST_F(DecryptUtf8EntryTest, AResultThatIsNotAListIsReportedWithTheRuleItBreaks) {
    interaction_.text_reports_expected = 1;
    // The input reaches the script as a tuple, so handing it back breaks the rule that the result
    // must be a list. No exception is raised, and the report consists of that rule alone.
    EXPECT_FALSE(Run("abc", "def vm_decryptUTF8(inBuf):\n    return inBuf\n"));
    const auto& prompt = OnlyPrompt();
    EXPECT_EQ(prompt.kind, ScriptedInteraction::Prompt::kTextReport);
    EXPECT_EQ(prompt.caption, u"Python error");
    EXPECT_EQ(prompt.text, u"The script test.py failed:\nObject returned from function isn't list (PyList_CheckExact failed).");
}

TEST_F(DecryptUtf8EntryTest, ARaisingScriptIsReportedWithItsExceptionAndTraceback) {
    interaction_.text_reports_expected = 1;
    EXPECT_FALSE(Run("abc", "def vm_decryptUTF8(inBuf):\n    raise ValueError('bad key')\n"));
    const auto& prompt = OnlyPrompt();
    EXPECT_EQ(prompt.kind, ScriptedInteraction::Prompt::kTextReport);
    EXPECT_EQ(prompt.caption, u"Python error");
    // The head holds the exception's own line and then a blank line, so the cause can be read
    // before the traceback, which ends by repeating it.
    const std::u16string head = u"The script test.py failed:\nValueError: bad key\n\n";
    ASSERT_EQ(prompt.text.rfind(head, 0), 0u) << Utf16ToUtf8(prompt.text).value_or("");
    std::u16string traceback = prompt.text.substr(head.size());
    EXPECT_EQ(traceback.rfind(u"Traceback (most recent call last):\n", 0), 0u);
    EXPECT_NE(traceback.find(u"File \"vellmora_internal\", line 2, in vm_decryptUTF8\n"), std::u16string::npos);
    EXPECT_TRUE(traceback.ends_with(u"ValueError: bad key\n"));
    // The bridge has a message of its own for the failed call; it is left out once Python's
    // exception explains the failure.
    EXPECT_EQ(prompt.text.find(u"PyObject_CallObject failed."), std::u16string::npos);
}

TEST_F(DecryptUtf8EntryTest, ASyntaxErrorIsReportedWithTheCompilerMessage) {
    interaction_.text_reports_expected = 1;
    // The colon after the parameter list is missing, so the script fails to compile and its
    // function is not called.
    EXPECT_FALSE(Run("abc", "def vm_decryptUTF8(inBuf)\n    return [1]\n"));
    const auto& prompt = OnlyPrompt();
    EXPECT_EQ(prompt.kind, ScriptedInteraction::Prompt::kTextReport);
    // Just the start is compared, because the wording after "SyntaxError: " differs between Python
    // versions.
    EXPECT_EQ(prompt.text.rfind(u"The script test.py failed:\nSyntaxError: ", 0), 0u)
        << Utf16ToUtf8(prompt.text).value_or("");
    EXPECT_EQ(prompt.text.find(u"Py_CompileString failed."), std::u16string::npos);
}

TEST_F(DecryptUtf8EntryTest, WithoutPythonsReportTheBridgesMessageIsShown) {
    // Closing sys.stderr breaks the bridge's capture, so the Python error text cannot be had.
    interaction_.message_answers = {MessageAnswer::kOk};
    // sys.stderr is closed while the script's top level runs, before the function is called. The
    // empty list it then returns is refused, and the reason arrives as a plain message box instead
    // of a text report.
    EXPECT_FALSE(Run("abc", "import sys\nsys.stderr.close()\ndef vm_decryptUTF8(inBuf):\n    return []\n"));
    const auto& prompt = OnlyPrompt();
    EXPECT_EQ(prompt.kind, ScriptedInteraction::Prompt::kMessage);
    EXPECT_EQ(prompt.caption, u"Python error");
    EXPECT_EQ(prompt.text, u"The script test.py failed:\nList returned from function is zero-sized, it isn't supported.");
    EXPECT_EQ(prompt.icon, MessageIcon::kError);
    EXPECT_EQ(prompt.buttons, MessageButtons::kOk);
}

// Line ends after the last line are skipped, so "KeyboardInterrupt" followed by two of them still
// gives the word, and an empty report gives an empty text.
TEST(PythonExceptionText, IsTheLastLineOfTheReport) {
    const struct {
        const char* report;
        const char* expected;
    } cases[] = {
        {"Traceback (most recent call last):\n  File \"x\", line 1\nValueError: bad\n", "ValueError: bad"},
        {"KeyboardInterrupt\n\n", "KeyboardInterrupt"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PythonExceptionText(c.report), c.expected) << c.report;
}

TEST_F(DecryptUtf8EntryTest, TheLongestStringAUtf8ConstantHoldsIsAccepted) {
    // 65535 is the largest length that the u16 field of a Utf8 constant can state; the terminator
    // kept in memory does not count towards it.
    auto result = Run("a", "def vm_decryptUTF8(inBuf):\n    return [0x41] * 65535\n");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->String().size(), 65535u);
    EXPECT_TRUE(interaction_.prompts.empty());
    // Writing into a buffer of exactly Size() bytes shows that the class writer accepts this
    // length too.
    Bytes written(result->Size());
    EXPECT_TRUE(result->Write(written));
}

TEST_F(DecryptUtf8EntryTest, ALongerResultIsRefusedWithAMessage) {
    // The answer for the one message box that the refusal shows.
    interaction_.message_answers = {MessageAnswer::kOk};
    EXPECT_FALSE(Run("a", "def vm_decryptUTF8(inBuf):\n    return [0x41] * 65536\n"));
    const auto& prompt = OnlyPrompt();
    EXPECT_EQ(prompt.kind, ScriptedInteraction::Prompt::kMessage);
    // The caption is "Error" and not "Python error": the script ran well, and it is its result of
    // 65536 bytes, one too many, that is turned down.
    EXPECT_EQ(prompt.caption, u"Error");
    EXPECT_EQ(prompt.icon, MessageIcon::kError);
    EXPECT_EQ(prompt.text,
              u"The script test.py returned 65536 bytes, but a Utf8 constant can hold at most 65535 bytes. "
              u"The result is discarded.");
}

TEST_F(DecryptUtf8EntryTest, AScriptCanImportFromTheScriptsFolderOnPythonPath) {
    TempDir scripts;
    // Subtracting 32 turns a lower-case ASCII letter into its capital: 97 (a) becomes 65 (A). The
    // slice drops the terminating zero, which would otherwise give -32, a value that is no byte.
    WriteBytes(scripts.path() / "velhelper.py", AsBytes("def shout(b):\n    return [x - 32 for x in b[:-1]]\n"));
    PythonPathGuard guard;
    // Without this an inherited PYTHONPATH could supply another velhelper. SetUp has already
    // loaded the bridge at this point, so the bridge has to be loaded again below for the change
    // to count.
    unsetenv("PYTHONPATH");
    ASSERT_TRUE(AddScriptsToPythonPath(Utf8ToUtf16(scripts.path().string() + "/")));
    // The interpreter reads PYTHONPATH when it starts, that is when the bridge is loaded.
    ASSERT_TRUE(bridge_.LoadPythonVersion(bridge_.version())) << bridge_.load_error();
    auto result = Run("abc", "import velhelper\ndef vm_decryptUTF8(inBuf):\n    return velhelper.shout(inBuf)\n");
    ASSERT_TRUE(result) << Utf16ToUtf8(OnlyPrompt().text).value_or("");
    EXPECT_EQ(result->String(), "ABC");
}

// --- The example scripts of the program's scripts folder ---------------------------------------

std::string ExampleScript(const char* name) {
    // An interaction of its own keeps the file chooser's prompt out of the fixture's list, where
    // OnlyPrompt expects a single one.
    ScriptedInteraction interaction;
    interaction.file_answers.push_back(Utf8ToUtf16(std::string(VELLMORA_PROGRAM_DIR) + "/scripts/" + name));
    CLogMemory logger;
    auto script = LoadScriptFile(interaction, &logger, nullptr);
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. A missing script gives "", with the failure already recorded.
    EXPECT_TRUE(script) << "scripts/" << name << " is not next to the program: " << logger.text();
    return script ? script->text : "";
}

struct ExampleCase {
    const char* name;
    const char* script;
    // A std::string with its own length, so zero bytes inside the encrypted text are kept.
    std::string encrypted;
    std::string decrypted;
};

void PrintTo(const ExampleCase& c, std::ostream* os) { *os << c.name; }

// The key is repeated along the text: in "Hello, world!" the ninth character meets the key's first
// letter again. XOR undoes itself, so the script can decrypt with the same operation. The key must
// not be empty, as the index is taken modulo its size.
std::string XorWithKey(std::string_view text, std::string_view key) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
    return out;
}

// Uses WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in a second copy of that base.
class ExampleScripts : public DecryptUtf8EntryTest, public testing::WithParamInterface<ExampleCase> {};

TEST_P(ExampleScripts, DecryptWhatTheirCipherEncrypted) {
    const ExampleCase& c = GetParam();
    auto result = Run(c.encrypted, ExampleScript(c.script));
    // The text after ASSERT is evaluated only on failure. The check for prompts keeps OnlyPrompt
    // from adding a failure of its own when none was shown.
    ASSERT_TRUE(result) << (interaction_.prompts.empty() ? "" : Utf16ToUtf8(OnlyPrompt().text).value_or(""));
    EXPECT_EQ(result->String(), c.decrypted);
}

// The XorKeyWithZeroBytes text equals the start of its key, so all three encrypted bytes are zero.
// The shift works on characters, not on bytes: C3 A7 is U+00E7, and 3 less is U+00E4, or C3 A4. In
// the wrapping case 1 minus 3 is -2, which as a 16-bit character is 0xFFFE, encoded as EF BF BE.
INSTANTIATE_TEST_SUITE_P(
    Shipped, ExampleScripts,
    testing::Values(
        ExampleCase{"XorKey", "xor_key.py", XorWithKey("Hello, world!", "vellmora"), "Hello, world!"},
        // XOR can produce zero bytes inside the encrypted string; they are data, not the end.
        ExampleCase{"XorKeyWithZeroBytes", "xor_key.py", XorWithKey("vel", "vellmora"), "vel"},
        // Every character moved up by 3, as "(char) (c + 3)" does in Java; a non-ASCII one too.
        ExampleCase{"CharShift", "char_shift.py", "Khoor/#zruog$#\xC3\xA7", "Hello, world! \xC3\xA4"},
        // Below 3 the shift wraps around Java's 16-bit characters.
        ExampleCase{"CharShiftWraps", "char_shift.py", "\x01", "\xEF\xBF\xBE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DecryptUtf8EntryTest, ExampleScriptsRefuseAnEmptyConstantWithAReason) {
    for (const char* name : {"xor_key.py", "char_shift.py"}) {
        SCOPED_TRACE(name);
        // Both scripts run in the same fixture, so the first one's prompt is removed before
        // OnlyPrompt counts again.
        interaction_.prompts.clear();
        interaction_.text_reports_expected = 1;
        // An empty constant still hands the script one byte, the terminating zero; the script has
        // to look past it to see that there is nothing to decrypt.
        EXPECT_FALSE(Run("", ExampleScript(name)));
        EXPECT_TRUE(OnlyPrompt().text.ends_with(u"ValueError: the constant is empty: nothing to decrypt\n"));
    }
}

// --- A real class, decrypted, saved and run ----------------------------------------------------

TEST_F(DecryptUtf8EntryTest, DecryptsAConstantOfARealClassThatThenRunsWithIt) {
    VEL_REQUIRE_JDK();
    TempDir dir;
    // "Hello" with every character moved up by 3, as the class would hold it encrypted.
    auto build = CompileJava(dir.path(),
                             {{"Greeting.java",
                               "public class Greeting {\n"
                               "    public static void main(String[] args) { System.out.println(\"Khoor\"); }\n"
                               "}\n"}},
                             {"--release", "8"});
    ASSERT_TRUE(build.ok) << build.error;
    std::u16string path = Utf8ToUtf16((dir.path() / "classes" / "Greeting.class").string());

    CClassFile klass(&logger_);
    ASSERT_TRUE(klass.Load(path)) << logger_.text();
    // Found by its text, because the compiler chooses the slot. 0 means not found, as slot 0 holds
    // no constant.
    std::uint16_t index = FindUtf8(klass.Pool(), u"Khoor");
    ASSERT_NE(index, 0);
    // Points into the pool, so a change made through it later is a change to the class that gets
    // saved.
    auto* entry = dynamic_cast<CONSTANT_Utf8_info*>(klass.Pool()[index].get());
    ASSERT_TRUE(entry);

    // Needs a named string, since RunDecryptScript removes carriage returns from it in place.
    std::string script = ExampleScript("char_shift.py");
    auto decrypted = DecryptedEntry(RunDecryptScript(*bridge_.entry_points(), script, entry->Bytes()), interaction_,
                                    &logger_, nullptr, u"char_shift.py");
    ASSERT_TRUE(decrypted);
    EXPECT_EQ(decrypted->Text(), u"Hello");
    // The string literal refers to this Utf8 constant by its index, so replacing the bytes changes
    // the literal without touching any code.
    entry->Bytes() = decrypted->Bytes();  // what the decrypter does once the user agrees
    // Saved over the compiled class, in the folder that java is given as its class path below.
    ASSERT_TRUE(klass.Save(path)) << logger_.text();

    auto java = JdkTool("java");
    ASSERT_TRUE(java);
    auto run = RunCommand({*java, "-cp", (dir.path() / "classes").string(), "Greeting"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // The source prints "Khoor", so "Hello" can come only from the replaced constant, and a clean
    // exit shows that the Java VM accepted the saved class.
    EXPECT_EQ(run.output, "Hello\n");
}

}  // namespace
}  // namespace vel::test
