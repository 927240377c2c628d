/*
 * Tests the program's settings through real ini files in a temporary folder. A test writes a file
 * or leaves it out, loads it with Create, and checks both the values in memory and the text that
 * ends up on disk; a second Create stands for the next start of the program. Questions about the
 * shell verb go to a scripted interaction, so that the number of prompts can be checked too. The
 * last tests take write permission away and run without root rights to see where the file goes
 * instead.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/app_settings.h"
#include "app_test_support.h"
#include "base/text_convert.h"
#include "java_build.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// The settings keys of a file that holds every font key, to which a test adds what it is about.
constexpr char kFontKeys[] =
    "FontFace=DejaVu Sans Mono\n"
    "FontHeight=-15\n"
    "FontWeight=700\n"
    "FontCharset=2\n"
    "FontItalic=1\n";

// The whole content of a new file below its section line, in the order of writing. Tests compare
// it as text, so a changed default, a new key or another order shows up here.
constexpr char kDefaultKeys[] =
    "PythonVersion=0\n"
    "FontFace=Monospace\n"
    "FontHeight=-13\n"
    "FontWeight=400\n"
    "FontCharset=0\n"
    "FontItalic=0\n"
    "StartupUpdateCheck=1\n"
    "ShellExtension=0\n"
    "CPHexIdx=0\n"
    "CPCaseSensitive=0\n"
    "CopyAddr=1\n"
    "CopyHex=1\n"
    "CopyDisasm=1\n"
    "LBCaseSensitive=0\n"
    "UpdateHost=\n";

// Each test gets its own folders, environment and scripted answers. The order of the members
// matters: temp_ must exist before verb_entry_ takes its path, and verb_ is built from ui_ and
// verb_entry_.
class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the program folder is made here. The tests that fall back to the config folder
        // create that one themselves, with the permissions they need.
        fs::create_directories(ProgramDir());
        // Keeps a fallback inside the temporary folder, away from the real configuration of
        // whoever runs the tests.
        environment_.Set("XDG_CONFIG_HOME", ConfigHome().string());
    }

    fs::path ProgramDir() const { return temp_.path() / "program"; }
    fs::path ConfigHome() const { return temp_.path() / "config"; }
    fs::path Ini() const { return ProgramDir() / "vellmora.ini"; }

    // Construction only names the program folder, with a closing slash; the call to Create does
    // the loading. A failure shows in initialization_failed, so the returned object is not proof
    // of success.
    std::unique_ptr<AppSettings> Create() {
        auto settings = std::make_unique<AppSettings>(Utf8ToUtf16(ProgramDir().string() + "/"));
        settings->Create(verb_);
        return settings;
    }

    test::TempDir temp_;
    test::ScopedEnvironment environment_;
    test::ScriptedInteraction ui_;
    // Nothing exists at this path at first, which is the "no verb" state; a test that needs a verb
    // registers one.
    fs::path verb_entry_ = temp_.path() / "data" / "applications" / "vellmora-edit.desktop";
    ShellVerb verb_{ui_, verb_entry_, "/opt/vellmora/vellmora"};
};

TEST_F(AppSettingsTest, MissingFileIsWrittenWithEveryKey) {
    auto settings = Create();
    ASSERT_FALSE(settings->initialization_failed());
    EXPECT_TRUE(settings->defaults_written());
    EXPECT_EQ(settings->ini_path(), Utf8ToUtf16(Ini().string()));
    // Compared in full, so an extra key would fail as well as a missing one.
    EXPECT_EQ(test::ReadText(Ini()), std::string("[Settings]\n") + kDefaultKeys);
    EXPECT_EQ(settings->font(), SystemFixedFont());
    EXPECT_TRUE(ui_.prompts.empty());

    // Loaded again, nothing is asked and nothing changes.
    auto again = Create();
    EXPECT_FALSE(again->defaults_written());
    // Saving unchanged settings must reproduce the same text.
    ASSERT_TRUE(again->Save());
    EXPECT_EQ(test::ReadText(Ini()), std::string("[Settings]\n") + kDefaultKeys);
}

TEST_F(AppSettingsTest, NewFileRecordsWhetherTheVerbIsThisProgram) {
    struct Case {
        const char* name;
        const char* registered_for;  // null: no verb
        // The length of the list is also the number of prompts expected: none when there is
        // nothing to ask, one for a refusal, two when a yes is followed by the success box.
        std::vector<MessageAnswer> answers;  // one per box: the question, then the success
        bool shell_extension;
    } cases[] = {
        {"no verb", nullptr, {}, false},
        {"this program", "/opt/vellmora/vellmora", {}, true},
        {"another program, kept", "/elsewhere/vellmora", {MessageAnswer::kNo}, false},
        {"another program, updated", "/elsewhere/vellmora", {MessageAnswer::kYes, MessageAnswer::kOk}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a missing settings file, since the verb is looked at when a new one is
        // made, and no verb left over from the case before.
        fs::remove(Ini());
        fs::remove(verb_entry_);
        if (c.registered_for) {
            // Registers through a second ShellVerb with another program path, so the fixture's
            // verb_ finds an entry that is not its own.
            ASSERT_TRUE(ShellVerb(ui_, verb_entry_, c.registered_for).Register(nullptr, true));
        }
        // Drops whatever the registration recorded, so that only prompts from Create are counted.
        ui_.prompts.clear();
        ui_.message_answers.assign(c.answers.begin(), c.answers.end());
        auto settings = Create();
        EXPECT_EQ(settings->flags.shell_extension, c.shell_extension);
        EXPECT_EQ(ui_.prompts.size(), c.answers.size());
        // The flag has to agree in memory and on disk, because a later start reads only the file.
        EXPECT_NE(test::ReadText(Ini()).find(c.shell_extension ? "ShellExtension=1\n" : "ShellExtension=0\n"),
                  std::string::npos);
    }
}

TEST_F(AppSettingsTest, LoadsStoredValues) {
    // A verb of another program would raise a question for a new file. Here the file exists, so
    // none may appear.
    ASSERT_TRUE(ShellVerb(ui_, verb_entry_, "/elsewhere/vellmora").Register(nullptr, true));
    // Each flag is stored as the opposite of its default, so a key that was ignored would be
    // noticed. The recent files leave gaps and use the first and last slots, and one path has
    // UTF-8 letters outside ASCII.
    test::WriteText(Ini(), std::string("[Settings]\n") + kFontKeys +
                               "StartupUpdateCheck=0\nShellExtension=1\nCPHexIdx=1\nCPCaseSensitive=1\n"
                               "CopyAddr=0\nCopyHex=0\nCopyDisasm=0\nLBCaseSensitive=1\n"
                               "UpdateHost=127.0.0.1:8080\n"
                               "file0=/w/A.class\nfile2=/w/\xC3\xA9t\xC3\xA9/C.class\nfile9=/w/J.class\n");
    auto settings = Create();
    ASSERT_FALSE(settings->initialization_failed());
    EXPECT_FALSE(settings->defaults_written());
    EXPECT_TRUE(ui_.prompts.empty()) << "loading asks nothing about the verb";

    const auto& f = settings->flags;
    EXPECT_FALSE(f.startup_update_check);
    EXPECT_TRUE(f.shell_extension);
    EXPECT_TRUE(f.cp_hex_indexes);
    EXPECT_TRUE(f.cp_case_sensitive);
    EXPECT_FALSE(f.copy_address);
    EXPECT_FALSE(f.copy_hex);
    EXPECT_FALSE(f.copy_disassembly);
    EXPECT_TRUE(f.list_case_sensitive);
    EXPECT_EQ(settings->font(), (FontSpec{u"DejaVu Sans Mono", -15, 700, 2, true}));
    EXPECT_EQ(settings->update_host(), u"127.0.0.1:8080");
    // Files keep the slot of their key: file2 stays at index 2 and the gaps are empty strings, not
    // closed up on loading.
    std::array<std::u16string, 10> recent{u"/w/A.class", u"", u"/w/\u00e9t\u00e9/C.class", u"", u"", u"", u"", u"", u"", u"/w/J.class"};
    EXPECT_EQ(settings->recent_files(), recent);
}

// Runs every flag with every value, 8 times 7 loads, to show that flags share one way of reading a
// value and differ only in what a missing key means.
TEST_F(AppSettingsTest, FlagsFollowTheirMissingKeyRules) {
    using Flag = bool AppSettings::Flags::*;
    struct Key {
        const char* name;
        Flag flag;
        bool when_missing;
    } keys[] = {
        {"StartupUpdateCheck", &AppSettings::Flags::startup_update_check, true},
        {"CopyAddr", &AppSettings::Flags::copy_address, true},
        {"CopyHex", &AppSettings::Flags::copy_hex, true},
        {"CopyDisasm", &AppSettings::Flags::copy_disassembly, true},
        {"ShellExtension", &AppSettings::Flags::shell_extension, false},
        {"CPHexIdx", &AppSettings::Flags::cp_hex_indexes, false},
        {"CPCaseSensitive", &AppSettings::Flags::cp_case_sensitive, false},
        {"LBCaseSensitive", &AppSettings::Flags::list_case_sensitive, false},
    };
    struct Value {
        std::optional<std::string> text;  // none: the key is missing
        // Text without a leading number, such as "yes", reads as 0 and so gives false even for
        // flags that are on when missing. Any number but 0 gives true.
        std::optional<bool> expected;     // none: the key's rule for a missing key (an empty value is missing)
    } values[] = {
        {std::nullopt, std::nullopt}, {"0", false}, {"1", true}, {"7", true}, {" -1 ", true}, {"yes", false}, {"", std::nullopt},
    };
    for (const auto& key : keys) {
        for (const auto& value : values) {
            SCOPED_TRACE(std::string(key.name) + "=" + value.text.value_or("(missing)"));
            // The font keys must be there: without them the defaults would be written and would
            // hide the value under test.
            std::string text = std::string("[Settings]\n") + kFontKeys;
            if (value.text) text += std::string(key.name) + "=" + *value.text + "\n";
            test::WriteText(Ini(), text);
            auto settings = Create();
            ASSERT_FALSE(settings->defaults_written());
            EXPECT_EQ(settings->flags.*key.flag, value.expected.value_or(key.when_missing));
        }
    }
}

// One missing or empty font key is enough to treat the file as incomplete: the flags and the font
// return to their defaults, while the recent files and the update host are kept. Each of the five
// keys is tried both ways.
TEST_F(AppSettingsTest, FontKeysAreAllOrNothing) {
    const char* font_keys[] = {"FontFace", "FontHeight", "FontWeight", "FontCharset", "FontItalic"};
    for (const char* missing : font_keys) {
        for (bool empty_value : {false, true}) {
            SCOPED_TRACE(std::string(missing) + (empty_value ? " empty" : " missing"));
            // CopyAddr and LBCaseSensitive are stored as the opposite of their defaults, so the
            // checks below can see them being reset.
            std::string text = "; kept\n[Settings]\nCopyAddr=0\nLBCaseSensitive=1\nfile0=/w/A.class\nfile1=/w/B.class\n"
                               "UpdateHost=updates.example.invalid\nPythonVersion=0\n";
            for (const char* key : font_keys) {
                // Compares pointers, not text; this works because both loops take their strings
                // from the same array.
                if (key != missing) text += std::string(key) + "=" + (key == font_keys[0] ? "Courier" : "1") + "\n";
                else if (empty_value) text += std::string(key) + "=\n";
            }
            test::WriteText(Ini(), text);
            auto settings = Create();
            ASSERT_FALSE(settings->initialization_failed());
            EXPECT_TRUE(settings->defaults_written());  // an empty value counts as missing
            // Stored as 0 above, so true can only come from the default.
            EXPECT_TRUE(settings->flags.copy_address);
            EXPECT_FALSE(settings->flags.list_case_sensitive);
            EXPECT_EQ(settings->font(), SystemFixedFont());
            EXPECT_EQ(settings->recent_files()[0], u"/w/A.class");
            EXPECT_EQ(settings->recent_files()[1], u"/w/B.class");
            EXPECT_EQ(settings->update_host(), u"updates.example.invalid");
            std::string written = test::ReadText(Ini());
            // The comment ahead of the section survives, and the keys are rewritten from the top
            // of the section in their fixed order, although PythonVersion stood last.
            EXPECT_TRUE(written.starts_with("; kept\n[Settings]\nPythonVersion=0\nFontFace=Monospace\n")) << written;
            EXPECT_NE(written.find("FontItalic=0\n"), std::string::npos);
            EXPECT_NE(written.find("CopyAddr=1\n"), std::string::npos);
            EXPECT_NE(written.find("file1=/w/B.class\n"), std::string::npos);
        }
    }
}

// Blanks around a value are dropped, a plus sign is accepted and reading stops at the first
// character that is not a digit. That is why the hexadecimal form gives 0 and the font is not
// italic.
TEST_F(AppSettingsTest, StoredIntegersReadLikePrivateProfileIntegers) {
    test::WriteText(Ini(), "[Settings]\nFontFace=  Hack  \nFontHeight=-12\nFontWeight= 400 \nFontCharset=+3\n"
                           "FontItalic=0x1\n");
    auto settings = Create();
    ASSERT_FALSE(settings->defaults_written());
    EXPECT_EQ(settings->font(), (FontSpec{u"Hack", -12, 400, 3, false}));  // "0x1" reads as 0
}

TEST_F(AppSettingsTest, RecentFiles) {
    auto settings = Create();
    // Cuts only the empty slots at the end, so a gap left in the middle would still show in the
    // comparison.
    auto slots = [&] {
        std::vector<std::u16string> used;
        for (const auto& path : settings->recent_files()) used.push_back(path);
        while (!used.empty() && used.back().empty()) used.pop_back();
        return used;
    };
    // Ten files fill the ten slots exactly. Each goes to the front, so the order ends up reversed.
    for (char16_t c = u'A'; c <= u'J'; ++c) settings->AddRecentFile(u"/w/" + std::u16string(1, c) + u".class");
    EXPECT_EQ(slots(), (std::vector<std::u16string>{u"/w/J.class", u"/w/I.class", u"/w/H.class", u"/w/G.class",
                                                    u"/w/F.class", u"/w/E.class", u"/w/D.class", u"/w/C.class",
                                                    u"/w/B.class", u"/w/A.class"}));
    settings->AddRecentFile(u"/w/G.class");  // from slot 3 to the front; nothing is lost
    EXPECT_EQ(slots(), (std::vector<std::u16string>{u"/w/G.class", u"/w/J.class", u"/w/I.class", u"/w/H.class",
                                                    u"/w/F.class", u"/w/E.class", u"/w/D.class", u"/w/C.class",
                                                    u"/w/B.class", u"/w/A.class"}));
    settings->AddRecentFile(u"/w/g.class");  // another letter case is another file; the oldest drops out
    EXPECT_EQ(slots(), (std::vector<std::u16string>{u"/w/g.class", u"/w/G.class", u"/w/J.class", u"/w/I.class",
                                                    u"/w/H.class", u"/w/F.class", u"/w/E.class", u"/w/D.class",
                                                    u"/w/C.class", u"/w/B.class"}));
    // Removing from the middle closes the gap, and a path that is not listed changes nothing. Ten
    // files less two leave slots 0 to 7.
    settings->RemoveRecentFile(u"/w/J.class");
    settings->RemoveRecentFile(u"/w/B.class");
    settings->RemoveRecentFile(u"/w/not-listed.class");
    EXPECT_EQ(slots(), (std::vector<std::u16string>{u"/w/g.class", u"/w/G.class", u"/w/I.class", u"/w/H.class",
                                                    u"/w/F.class", u"/w/E.class", u"/w/D.class", u"/w/C.class"}));

    ASSERT_TRUE(settings->Save());
    std::string written = test::ReadText(Ini());
    // The last used slot is 7, which also shows that the keys are numbered from 0.
    EXPECT_NE(written.find("file7=/w/C.class\n"), std::string::npos);
    EXPECT_EQ(written.find("file8="), std::string::npos) << "an empty slot deletes its key";
    EXPECT_EQ(written.find("file9="), std::string::npos);
    // A fresh load gives the same ten slots, the empty ones included.
    EXPECT_EQ(Create()->recent_files(), settings->recent_files());
}

// The file mixes what saving must keep (a comment, other sections, the unknown Theme key) with
// known keys in the wrong order, some of them missing, and Windows line ends.
TEST_F(AppSettingsTest, SavingKeepsUnknownContentAndWritesKeysInOrder) {
    test::WriteText(Ini(),
                    "; Vellmora settings\r\n"
                    "[Window]\r\n"
                    "Left=10\r\n"
                    "\r\n"
                    "[Settings]\r\n"
                    "file3=/w/D.class\r\n"
                    "LBCaseSensitive=1\r\n"
                    "Theme=dark\r\n"
                    "FontItalic=0\r\n"
                    "file4=/w/E.class\r\n"
                    "CopyAddr=0\r\n"
                    "FontFace=Hack\r\n"
                    "FontHeight=-12\r\n"
                    "FontWeight=400\r\n"
                    "FontCharset=0\r\n"
                    "\r\n"
                    "[Plugins]\r\n"
                    "a=b\r\n");
    auto settings = Create();
    ASSERT_FALSE(settings->defaults_written());
    // The file in slot 4 moves up to slot 3, so file3 is expected below with the other path and
    // file4 is gone.
    settings->RemoveRecentFile(u"/w/D.class");
    // Someone else adds a key while the program runs; saving keeps it too.
    std::string changed = test::ReadText(Ini());
    // 11 is the length of the section line with its line end, so the new key lands directly below
    // it, ahead of a=b.
    changed.insert(changed.find("[Plugins]\r\n") + 11, "c=d\r\n");
    test::WriteText(Ini(), changed);
    ASSERT_TRUE(settings->Save());
    // Line ends become plain newlines. The known keys come first in their fixed order, with
    // defaults for those that were missing, then the recent files, then the unknown key. The
    // outside change is there because saving starts from the file as it is now, not as it was
    // loaded.
    EXPECT_EQ(test::ReadText(Ini()),
              "; Vellmora settings\n"
              "[Window]\n"
              "Left=10\n"
              "\n"
              "[Settings]\n"
              "PythonVersion=0\n"
              "FontFace=Hack\n"
              "FontHeight=-12\n"
              "FontWeight=400\n"
              "FontCharset=0\n"
              "FontItalic=0\n"
              "StartupUpdateCheck=1\n"
              "ShellExtension=0\n"
              "CPHexIdx=0\n"
              "CPCaseSensitive=0\n"
              "CopyAddr=0\n"
              "CopyHex=1\n"
              "CopyDisasm=1\n"
              "LBCaseSensitive=1\n"
              "UpdateHost=\n"
              "file3=/w/E.class\n"
              "Theme=dark\n"
              "\n"
              "[Plugins]\n"
              "c=d\n"
              "a=b\n");
}

// A line break inside a value would split it into two lines of the file. Settings treat this
// differently by importance: a recent file is skipped and the save succeeds, while a font name
// makes the whole save fail.
TEST_F(AppSettingsTest, ValuesThatCannotBeStored) {
    auto settings = Create();
    settings->AddRecentFile(u"/w/A.class");
    settings->AddRecentFile(u"/w/two\nlines.class");  // a recent file that cannot be written is left out
    ASSERT_TRUE(settings->Save());
    std::string written = test::ReadText(Ini());
    // The unwritable path is the newest and holds slot 0. Its key is left out and the other file
    // keeps number 1 instead of moving up.
    EXPECT_EQ(written.find("file0="), std::string::npos);
    EXPECT_NE(written.find("file1=/w/A.class\n"), std::string::npos);

    settings->set_font(FontSpec{u"Bad\nFace", -12, 400, 0, false});  // a preference that cannot be written fails
    EXPECT_FALSE(settings->Save());
    // A failed save leaves the earlier file untouched, without a partial write.
    EXPECT_EQ(test::ReadText(Ini()), written);
}

// After Release the object is empty and has no path, so a later Save reports failure.
TEST_F(AppSettingsTest, ReleaseForgetsTheFile) {
    auto settings = Create();
    settings->AddRecentFile(u"/w/A.class");
    settings->Release();
    EXPECT_EQ(settings->recent_files()[0], u"");
    EXPECT_EQ(settings->ini_path(), u"");
    EXPECT_EQ(settings->python_version(), 0);
    EXPECT_FALSE(settings->Save());
}

// The newest Python bridge the build made, copied into a test's program folder; none without one.
std::optional<int> CopyNewestBridge(const fs::path& program_dir) {
    // The first bridge found counts as the newest, so the rows of kPythonVersions have to run from
    // newest to oldest.
    for (const auto& row : kPythonVersions) {
        fs::path bridge = fs::path(VELLMORA_PROGRAM_DIR) / row.bridge_library;
        if (!fs::exists(bridge)) continue;
        // Only this one is copied, which makes every other version in the table unavailable to the
        // program under test.
        fs::copy_file(bridge, program_dir / row.bridge_library);
        return row.version;
    }
    return std::nullopt;
}

TEST_F(AppSettingsTest, PythonVersionChoice) {
    auto newest = CopyNewestBridge(ProgramDir());
    // Without a bridge there is nothing to load, so the test is skipped, not failed.
    if (!newest) GTEST_SKIP() << "the build made no Python bridge (no Python 3 embedding package)";
    // Either number would do as long as it is not the one that was copied: with 39 as the newest,
    // 310 is taken, otherwise 39.
    const int missing = *newest == 39 ? 310 : 39;  // a version in the table whose bridge is not there

    auto defaults = Create();  // new settings take the newest version
    EXPECT_EQ(defaults->python_version(), *newest);
    EXPECT_TRUE(defaults->python().bound());
    EXPECT_NE(test::ReadText(Ini()).find("PythonVersion=" + std::to_string(*newest) + "\n"), std::string::npos);

    // The result says whether the requested version was loaded, so it is false even though a
    // working version is in use afterwards.
    EXPECT_FALSE(defaults->ChoosePythonVersion(missing));  // falls back to the newest
    EXPECT_EQ(defaults->python_version(), *newest);
    // Choosing no Python at all counts as a success, unlike a fallback.
    EXPECT_TRUE(defaults->ChoosePythonVersion(0));
    EXPECT_EQ(defaults->python_version(), 0);
    EXPECT_TRUE(defaults->ChoosePythonVersion(*newest));
    // Ends the first settings object before the cases below load a bridge again.
    defaults.reset();

    struct Case {
        // Stored and used versions differ in two ways: a known version without its bridge gives
        // the newest, while an unknown number gives none.
        int stored;
        int in_use;
    } cases[] = {
        {*newest, *newest},
        {0, 0},          // "None" stays none
        {missing, *newest},  // cannot be loaded: the newest instead, silently
        {27, 0},         // a version the program does not know loads nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The font keys keep the file complete, so PythonVersion is read from it and not replaced
        // by a default.
        test::WriteText(Ini(), "[Settings]\nPythonVersion=" + std::to_string(c.stored) + "\n" + kFontKeys);
        auto settings = Create();
        EXPECT_FALSE(settings->defaults_written());
        EXPECT_EQ(settings->python_version(), c.in_use);
        EXPECT_TRUE(ui_.prompts.empty());
        ASSERT_TRUE(settings->Save());
        // Saving records the version in use, so the stored number that could not be used is
        // replaced: 27 becomes 0.
        EXPECT_NE(test::ReadText(Ini()).find("PythonVersion=" + std::to_string(c.in_use) + "\n"), std::string::npos);
        settings->Release();
        EXPECT_EQ(settings->python_version(), 0);
        // Release must let go of the library as well as reset the number.
        EXPECT_FALSE(settings->python().bound());
    }
}

// Folders for a settings test run as an unprivileged user: the test folder must be reachable.
constexpr auto kReachable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;

// The program folder can be read but not written, so the new file has to go to the config folder,
// into a subfolder that the program makes itself. Root rights are dropped because root is not held
// back by permission bits.
TEST_F(AppSettingsTest, ReadOnlyProgramFolderFallsBackToTheConfigFolder) {
    fs::permissions(temp_.path(), kReachable);
    fs::permissions(ProgramDir(), kReachable & ~fs::perms::owner_write);
    fs::create_directories(ConfigHome());
    // Open to everyone, as the unprivileged user does not own this folder and still has to create
    // the subfolder in it.
    fs::permissions(ConfigHome(), fs::perms::all);
    fs::path expected = ConfigHome() / "vellmora" / "vellmora.ini";
    // The outcome is folded into one bool inside the call, since loading and the checks on it have
    // to run under the reduced rights.
    bool created_there = test::RunWithoutRootRights([&] {
        auto settings = Create();
        return !settings->initialization_failed() && settings->ini_path() == Utf8ToUtf16(expected.string()) &&
               fs::exists(expected);
    });
    EXPECT_TRUE(created_there);
    // No file may be left behind in the program folder by the attempt.
    EXPECT_FALSE(fs::exists(Ini()));
}

// Here the folder is writable and only the existing file is not, so looking at the folder alone
// would not be enough to choose the right place.
TEST_F(AppSettingsTest, ReadOnlySettingsFileFallsBackToTheConfigFolder) {
    test::WriteText(Ini(), std::string("[Settings]\n") + kFontKeys);
    fs::permissions(temp_.path(), kReachable);
    fs::permissions(ProgramDir(), fs::perms::all);
    // Read permission stays for everyone: the file can be loaded, but a later save could not
    // replace its content in place.
    fs::permissions(Ini(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(ConfigHome());
    fs::permissions(ConfigHome(), fs::perms::all);
    bool moved = test::RunWithoutRootRights([&] {
        auto settings = Create();
        return !settings->initialization_failed() &&
               settings->ini_path() == Utf8ToUtf16((ConfigHome() / "vellmora" / "vellmora.ini").string());
    });
    EXPECT_TRUE(moved);
}

// With neither folder writable there is no place for the settings, and Create must report that
// through initialization_failed.
TEST_F(AppSettingsTest, NoWritableFolderFailsTheInitialisation) {
    fs::permissions(temp_.path(), kReachable);
    fs::permissions(ProgramDir(), kReachable & ~fs::perms::owner_write);
    fs::create_directories(ConfigHome());
    // The config folder exists but is closed, so the subfolder for the settings cannot be made in
    // it.
    fs::permissions(ConfigHome(), kReachable & ~fs::perms::owner_write);
    bool failed = test::RunWithoutRootRights([&] { return Create()->initialization_failed(); });
    EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace vel
