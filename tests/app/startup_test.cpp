// The windowed start-up: its order, its messages and what the main window receives, run with a
// program folder, settings, desktop entries and temporary files of the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "app/class_document.h"
#include "app/startup.h"
#include "app_test_support.h"
#include "base/text_convert.h"
#include "http_test_server.h"
#include "java_build.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char16_t kMissingReference[] = u"jvmspec.dat file is either missing or corrupted.";
constexpr char16_t kNewerQuestion[] = u"Newer version of Vellmora is available. Do You want to download ?";

// What the main window found in the state it was given.
struct WindowView {
    bool class_loaded = false;
    fs::path class_file;
    std::u16string recent0;
    bool reference_loaded = false;
    int logger_level = -1;
    std::size_t prompts_before = 0;
};

// The worker services of the start-up's update check: the worker's calls reach the scripted
// interaction and launcher one at a time, a test can wait for them, and once abandoned they get
// the cautious answer without reaching anything.
class ScriptedWorker final : public WorkerServices {
    // Runs `call` under the lock and wakes the waiting test after it.
    template <typename Call>
    auto Locked(Call call) {
        std::lock_guard lock(mutex_);
        if (!abandoned_) ++calls_;
        struct Notify {
            std::condition_variable& changed;
            ~Notify() { changed.notify_all(); }
        } notify{changed_};
        return call();
    }

public:
    ScriptedWorker(test::ScriptedInteraction& ui, test::RecordingLauncher& launcher) : ui_(ui), launcher_(launcher) {}

    void Abandon() override {
        {
            std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        if (on_abandon) on_abandon();
    }
    // Runs when the start-up abandons the worker, after the window has closed.
    std::function<void()> on_abandon;
    // Waits until the worker has made `count` calls that reached the interaction or the launcher,
    // or `limit` passed.
    bool WaitForCalls(std::size_t count, std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return calls_ >= count; });
    }

    MessageAnswer ShowMessage(OwnerWindow owner, std::u16string_view caption, std::u16string_view text,
                              MessageIcon icon, MessageButtons buttons) override {
        return Locked([&] {
            if (abandoned_) return buttons == MessageButtons::kOk ? MessageAnswer::kOk : MessageAnswer::kNo;
            return ui_.ShowMessage(owner, caption, text, icon, buttons);
        });
    }
    std::optional<std::u16string> ChooseOpenFile(OwnerWindow owner, const FileDialogOptions& options) override {
        return Locked([&] { return abandoned_ ? std::nullopt : ui_.ChooseOpenFile(owner, options); });
    }
    std::optional<std::u16string> ChooseSaveFile(OwnerWindow owner, const FileDialogOptions& options) override {
        return Locked([&] { return abandoned_ ? std::nullopt : ui_.ChooseSaveFile(owner, options); });
    }
    std::optional<FontSpec> ChooseFixedFont(OwnerWindow owner, const FontSpec& current) override {
        return Locked([&] { return abandoned_ ? std::nullopt : ui_.ChooseFixedFont(owner, current); });
    }
    void ShowTextReport(OwnerWindow owner, std::u16string_view caption, std::u16string_view text) override {
        Locked([&] {
            if (!abandoned_) ui_.ShowTextReport(owner, caption, text);
        });
    }
    int RunDialog(ModalDialog dialog) override { return Locked([&] { return abandoned_ ? 0 : ui_.RunDialog(dialog); }); }
    bool OpenAddress(std::u16string_view address) override {
        return Locked([&] { return !abandoned_ && launcher_.OpenAddress(address); });
    }
    bool OpenFile(const std::filesystem::path& file) override {
        return Locked([&] { return !abandoned_ && launcher_.OpenFile(file); });
    }

private:
    test::ScriptedInteraction& ui_;
    test::RecordingLauncher& launcher_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool abandoned_ = false;
    std::size_t calls_ = 0;
};

struct Settings {
    bool shell_extension = false;
    bool update_check = false;
    std::string update_host;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(ProgramDir());
        fs::create_directories(temp_.path() / "tmp");
        environment_.Set("XDG_CONFIG_HOME", (temp_.path() / "config").string());
        environment_.Set("XDG_DATA_HOME", (temp_.path() / "data").string());
        environment_.Set("TMPDIR", (temp_.path() / "tmp").string());
        environment_.Unset("PYTHONPATH");
        for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) environment_.Unset(proxy);
        fs::copy_file(fs::path(VELLMORA_PROGRAM_DIR) / "jvmspec.dat", ProgramDir() / "jvmspec.dat");
    }

    fs::path ProgramDir() const { return temp_.path() / "program"; }
    fs::path Ini() const { return ProgramDir() / "vellmora.ini"; }
    fs::path VerbEntry() const { return temp_.path() / "data" / "applications" / "vellmora-edit.desktop"; }
    ShellVerb VerbOf(const fs::path& executable) { return ShellVerb(verb_ui_, VerbEntry(), executable); }
    static fs::path ThisExecutable() { return fs::read_symlink("/proc/self/exe"); }

    void WriteSettings(const Settings& settings) {
        test::WriteText(Ini(), std::string("[Settings]\n") +
                                   "FontFace=Monospace\nFontHeight=-13\nFontWeight=400\nFontCharset=0\nFontItalic=0\n" +
                                   "StartupUpdateCheck=" + (settings.update_check ? "1" : "0") + "\n" +
                                   "ShellExtension=" + (settings.shell_extension ? "1" : "0") + "\n" +
                                   "UpdateHost=" + settings.update_host + "\n");
    }

    // A class compiled by javac; none (and the test skipped) without a JDK.
    std::optional<fs::path> CompiledClass() {
        if (!test::JdkTool("javac")) return std::nullopt;
        auto build = test::CompileJava(temp_.path() / "java", {{"A.java", "public class A { int f; void m() {} }"}}, {});
        EXPECT_TRUE(build.ok) << build.error;
        if (!build.ok || build.classes.empty()) return std::nullopt;
        return build.classes.front();
    }

    // Runs the start-up with `arguments` after the program's own name; the main window records
    // what it was given and then runs `window`.
    int Run(std::vector<std::string> arguments, const std::function<void(AppContext&)>& window = {}) {
        arguments.insert(arguments.begin(), (ProgramDir() / "vellmora").string());
        StartupServices services{ui_, launcher_, Utf8ToUtf16(ProgramDir().string() + "/"), [&](AppContext& context) {
                                     ++window_runs_;
                                     view_.class_loaded = context.document.Class() != nullptr;
                                     if (context.document.Class()) view_.class_file = context.document.Class()->FileName();
                                     view_.recent0 = context.settings.recent_files()[0];
                                     view_.reference_loaded = !context.opcodeReference.LoadFailed();
                                     view_.logger_level = context.logger ? context.logger->level() : -1;
                                     view_.prompts_before = ui_.prompts.size();
                                     EXPECT_EQ(context.interaction, &ui_);
                                     EXPECT_EQ(context.launcher, &launcher_);
                                     EXPECT_EQ(context.programDirectory, Utf8ToUtf16(ProgramDir().string() + "/"));
                                     if (window) window(context);
                                 },
                                 worker_};
        return RunWindowedStartup(arguments, services);
    }


    test::TempDir temp_;
    test::ScopedEnvironment environment_;
    test::ScriptedInteraction ui_;
    test::ScriptedInteraction verb_ui_;  // for the entries a test puts in place beforehand
    test::RecordingLauncher launcher_;
    ScriptedWorker worker_{ui_, launcher_};
    int window_runs_ = 0;
    WindowView view_;
};

TEST_F(StartupTest, TheWindowGetsTheStateAndTheSettingsAreSavedAfterIt) {
    auto klass = CompiledClass();
    if (!klass) GTEST_SKIP() << "javac is not installed";
    WriteSettings({});
    std::u16string path = Utf8ToUtf16(klass->string());

    EXPECT_EQ(Run({klass->string(), "ignored"}, [](AppContext& context) { context.settings.flags.cp_hex_indexes = true; }),
              0);
    EXPECT_EQ(window_runs_, 1);
    EXPECT_TRUE(ui_.prompts.empty());
    EXPECT_TRUE(view_.class_loaded);
    EXPECT_EQ(view_.class_file, path);
    EXPECT_EQ(view_.recent0, path);
    EXPECT_TRUE(view_.reference_loaded);
    EXPECT_EQ(view_.logger_level, 1);
    const char* python_path = std::getenv("PYTHONPATH");
    ASSERT_NE(python_path, nullptr);
    EXPECT_EQ(std::string(python_path), (ProgramDir() / "scripts/").string());
    std::string saved = test::ReadText(Ini());
    EXPECT_NE(saved.find("CPHexIdx=1\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("file0=" + klass->string() + "\n"), std::string::npos) << saved;
}

TEST_F(StartupTest, ARelativeArgumentIsTakenFromTheCurrentDirectory) {
    auto klass = CompiledClass();
    if (!klass) GTEST_SKIP() << "javac is not installed";
    WriteSettings({});
    fs::path inner = klass->parent_path() / "inner";
    fs::create_directories(inner);
    auto before = fs::current_path();
    fs::current_path(inner);
    Run({"../" + klass->filename().string()});
    fs::current_path(before);
    EXPECT_TRUE(ui_.prompts.empty());
    EXPECT_EQ(view_.class_file, Utf8ToUtf16(fs::canonical(*klass).string()));
}

// A jar on the command line opens as the workspace, with the class named after it chosen; a name
// that is not in it is reported and the jar stays open.
TEST_F(StartupTest, AnArchiveOpensWithTheClassNamedAfterIt) {
    auto klass = CompiledClass();
    if (!klass) GTEST_SKIP() << "javac is not installed";
    const fs::path jar = temp_.path() / "app.jar";
    test::CommandResult made = test::RunCommand(
        {*test::JdkTool("jar"), "--create", "--file", jar.string(), "-C", klass->parent_path().string(), "A.class"});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const struct {
        std::vector<std::string> entry;
        bool chosen;
        std::vector<std::u16string> shown;
    } cases[] = {
        {{"A.class"}, true, {}},
        {{}, false, {}},
        {{"p/B.class"}, false, {u"Can't open p/B.class: " + Utf8ToUtf16(jar.string()) + u" has no such entry."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.empty() ? "none" : c.entry[0]);
        WriteSettings({});
        ui_.prompts.clear();
        view_ = {};
        ui_.message_answers.assign(c.shown.size(), MessageAnswer::kOk);
        std::vector<std::string> arguments = {jar.string()};
        arguments.insert(arguments.end(), c.entry.begin(), c.entry.end());
        fs::path workspace;
        Run(arguments, [&](AppContext& context) { workspace = context.workspace ? context.workspace->Path() : fs::path(); });
        EXPECT_EQ(ui_.PromptTexts(), c.shown);
        EXPECT_EQ(workspace, jar);
        EXPECT_EQ(view_.class_loaded, c.chosen);
        if (c.chosen) EXPECT_EQ(view_.class_file, jar / "A.class");
        EXPECT_EQ(view_.recent0, Utf8ToUtf16(jar.string()));
    }
}

// A file name that is no UTF-8 (bytes a Latin-1 system wrote) names its file on the command line:
// the class opens by the argument's own bytes. The settings hold text, so it stays out of the
// recent files rather than coming back as another name.
TEST_F(StartupTest, AnArgumentThatIsNoUtf8OpensItsFile) {
    auto klass = CompiledClass();
    if (!klass) GTEST_SKIP() << "javac is not installed";
    WriteSettings({});
    const fs::path odd = klass->parent_path() / "Caf\xE9 \xFF.class";
    fs::copy_file(*klass, odd);
    Run({odd.string()});
    EXPECT_TRUE(ui_.prompts.empty()) << Utf16ToUtf8(ui_.PromptTexts().at(0)).value_or("");
    EXPECT_TRUE(view_.class_loaded);
    EXPECT_EQ(view_.class_file.native(), odd.native());
    EXPECT_TRUE(view_.recent0.empty());
}

// Every failure that start-up reports and goes on from: the window still opens, and the exit
// code is 0.
TEST_F(StartupTest, ReportedFailuresGoOn) {
    const std::u16string kNoSuchFile = u"\nThe file cannot be opened: No such file or directory.";
    struct Case {
        const char* name;
        bool reference_file;          // whether jvmspec.dat is in the program folder
        std::string reference_bytes;  // written over it when not empty
        std::vector<std::string> arguments;
        std::vector<std::u16string> shown;
    } cases[] = {
        {"no argument", true, "", {}, {}},
        {"missing jvmspec.dat", false, "", {}, {kMissingReference}},
        {"damaged jvmspec.dat", true, "\x10\0\0\0garbage", {}, {kMissingReference}},
        {"missing class file", true, "", {"/nonexistent/A.class"}, {u"Can't load /nonexistent/A.class file." + kNoSuchFile}},
        {"both, in order", false, "", {"/nonexistent/A.class"},
         {kMissingReference, u"Can't load /nonexistent/A.class file." + kNoSuchFile}},
        {"not a class file", true, "", {"{program}/jvmspec.dat"},
         {u"Can't load {program}/jvmspec.dat file.\n{reason}"}},
        {"/RDI is a path", true, "", {"/RDI", "A.class"}, {u"Can't load /RDI file." + kNoSuchFile}},
        {"/Rdi is a path", true, "", {"/Rdi", "A.class"}, {u"Can't load /Rdi file." + kNoSuchFile}},
        {"/rdi alone is a path", true, "", {"/rdi"}, {u"Can't load /rdi file." + kNoSuchFile}},
    };
    std::string program = ProgramDir().string();
    // The loader's reason for the opcode file, which is no class file.
    CLogDummy quiet;
    CClassFile not_a_class(&quiet);
    EXPECT_FALSE(not_a_class.Load(Utf8ToUtf16(fs::path(VELLMORA_PROGRAM_DIR).string() + "/jvmspec.dat")));
    const std::string reason = *Utf16ToUtf8(LoadFailureReason(not_a_class));
    EXPECT_FALSE(reason.empty());
    auto expand = [&](std::string text) {
        for (auto [marker, value] : {std::pair<std::string, std::string>{"{program}", program}, {"{reason}", reason}}) {
            if (auto at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), value);
        }
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_.prompts.clear();
        window_runs_ = 0;
        view_ = {};
        fs::remove(Ini());
        fs::remove(ProgramDir() / "jvmspec.dat");
        if (c.reference_file) fs::copy_file(fs::path(VELLMORA_PROGRAM_DIR) / "jvmspec.dat", ProgramDir() / "jvmspec.dat");
        if (!c.reference_bytes.empty()) test::WriteText(ProgramDir() / "jvmspec.dat", c.reference_bytes);
        WriteSettings({});
        std::vector<std::string> arguments;
        for (const auto& argument : c.arguments) arguments.push_back(expand(argument));
        ui_.message_answers.assign(c.shown.size(), MessageAnswer::kOk);

        EXPECT_EQ(Run(arguments), 0);
        std::vector<std::u16string> shown;
        for (const auto& text : c.shown) shown.push_back(Utf8ToUtf16(expand(*Utf16ToUtf8(text))));
        EXPECT_EQ(ui_.PromptTexts(), shown);
        for (const auto& prompt : ui_.prompts) {
            EXPECT_EQ(prompt.caption, u"Error");
            EXPECT_EQ(prompt.icon, MessageIcon::kError);
        }
        EXPECT_EQ(window_runs_, 1);
        EXPECT_EQ(view_.prompts_before, shown.size()) << "every message comes before the window";
        EXPECT_FALSE(view_.class_loaded);
        EXPECT_EQ(view_.recent0, u"");
        EXPECT_EQ(view_.reference_loaded, c.reference_file && c.reference_bytes.empty());
        EXPECT_EQ(view_.logger_level, 1);
    }
}

TEST_F(StartupTest, SettingsThatCannotBeWrittenStopBeforeTheWindow) {
    constexpr auto kReachable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;
    fs::remove(ProgramDir() / "jvmspec.dat");  // its message would come later: it must not show
    fs::permissions(temp_.path(), kReachable);
    fs::permissions(ProgramDir(), kReachable & ~fs::perms::owner_write);
    fs::create_directories(temp_.path() / "config");
    fs::permissions(temp_.path() / "config", kReachable & ~fs::perms::owner_write);
    bool stopped = test::RunWithoutRootRights([&] {
        ui_.message_answers = {MessageAnswer::kOk};
        int code = Run({"/nonexistent/A.class"});
        // The body may run in a child process, whose test failures do not reach the test.
        return code == 0 && window_runs_ == 0 && ui_.message_answers.empty() &&
               ui_.PromptTexts() == std::vector<std::u16string>{u"Settings initialization failed."};
    });
    EXPECT_TRUE(stopped);
}

// The verb follows the ShellExtension setting; with the setting off, only this program's own verb
// is removed.
TEST_F(StartupTest, ShellVerbFollowsTheSetting) {
    enum class Verb { kNone, kThis, kOther };
    struct Case {
        const char* name;
        std::optional<bool> setting;  // none: no settings file, the defaults are written
        Verb before;
        std::vector<MessageAnswer> answers;
        Verb after;
        std::size_t questions;
    } cases[] = {
        {"on, none: registered", true, Verb::kNone, {}, Verb::kThis, 0},
        {"on, this: kept", true, Verb::kThis, {}, Verb::kThis, 0},
        {"on, other: asked, kept on No", true, Verb::kOther, {MessageAnswer::kNo}, Verb::kOther, 1},
        {"off, this: removed", false, Verb::kThis, {}, Verb::kNone, 0},
        {"off, other: never touched", false, Verb::kOther, {}, Verb::kOther, 0},
        {"off, none: nothing", false, Verb::kNone, {}, Verb::kNone, 0},
        {"defaults, other: asked once", std::nullopt, Verb::kOther, {MessageAnswer::kNo}, Verb::kOther, 1},
        {"defaults, this: kept", std::nullopt, Verb::kThis, {}, Verb::kThis, 0},
    };
    auto state = [&] { return VerbOf(ThisExecutable()).Check(nullptr, false); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_.prompts.clear();
        fs::remove(VerbEntry());
        fs::remove(Ini());
        if (c.before != Verb::kNone) {
            ASSERT_TRUE(VerbOf(c.before == Verb::kThis ? ThisExecutable() : "/old/place/vellmora").Register(nullptr, true));
        }
        if (c.setting) WriteSettings({.shell_extension = *c.setting, .update_check = false, .update_host = ""});
        ui_.message_answers.assign(c.answers.begin(), c.answers.end());

        EXPECT_EQ(Run({}), 0);
        EXPECT_EQ(ui_.prompts.size(), c.questions);
        EXPECT_TRUE(ui_.message_answers.empty());
        ShellVerbState expected = c.after == Verb::kNone   ? ShellVerbState::kNone
                                  : c.after == Verb::kThis ? ShellVerbState::kThisProgram
                                                           : ShellVerbState::kOtherProgram;
        EXPECT_EQ(state(), expected);
    }
}

// The server holds its answer until the window runs: the window shows without waiting for it, and
// the question and the download page come while the window runs.
TEST_F(StartupTest, SilentUpdateCheckRunsBesideTheWindowWhenEnabled) {
    test::HttpTestServer server({.status = 200, .body = "480\nhttp://www.example.invalid/get\n", .held = true});
    WriteSettings({.shell_extension = false, .update_check = true, .update_host = server.host()});
    ui_.message_answers = {MessageAnswer::kYes};
    int replies_before_window = -1;
    Run({}, [&](AppContext&) {
        EXPECT_TRUE(server.WaitForRequests(1, 30s));
        replies_before_window = server.replies_sent();
        server.Release();
        EXPECT_TRUE(worker_.WaitForCalls(2, 30s));  // the question, then the download page
    });
    EXPECT_EQ(replies_before_window, 0);
    EXPECT_EQ(view_.prompts_before, 0u);
    EXPECT_EQ(ui_.PromptTexts(), std::vector<std::u16string>{kNewerQuestion});
    EXPECT_EQ(launcher_.addresses, std::vector<std::u16string>{u"http://www.example.invalid/get"});
    EXPECT_EQ(server.requests().size(), 1u);

    ui_.prompts.clear();
    WriteSettings({.shell_extension = false, .update_check = false, .update_host = server.host()});
    Run({});
    EXPECT_TRUE(ui_.prompts.empty());
    EXPECT_EQ(server.requests().size(), 1u) << "no check when the setting is off";
}

// The window closes before the answer comes (the server holds it until then): the start-up waits
// for the check to end, and its question, which nobody could answer any more, is never asked.
TEST_F(StartupTest, ASilentUpdateCheckThatOutlivesTheWindowAsksNothing) {
    test::HttpTestServer server({.status = 200, .body = "480\nhttp://www.example.invalid/get\n", .held = true});
    WriteSettings({.shell_extension = false, .update_check = true, .update_host = server.host()});
    worker_.on_abandon = [&] { server.Release(); };
    Run({}, [&](AppContext&) { EXPECT_TRUE(server.WaitForRequests(1, 30s)); });
    EXPECT_TRUE(server.WaitForReplies(1, 30s)) << "the answer goes out after the window has closed";
    EXPECT_EQ(window_runs_, 1);
    EXPECT_TRUE(ui_.prompts.empty());
    EXPECT_TRUE(launcher_.addresses.empty());
}

}  // namespace
}  // namespace vel
