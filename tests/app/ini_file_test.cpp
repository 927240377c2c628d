/*
 * Pins down how IniFile reads, keeps and rewrites ini text, all in memory: Parse takes a string,
 * Value looks up a key, RewriteSection changes one section, and Serialize gives the text back. The
 * reading test fixes the lookup rules, and the later ones rely on Serialize to show exactly which
 * lines an edit touched.
 */
#include <gtest/gtest.h>

#include "app/ini_file.h"

namespace vel {
namespace {

TEST(IniFile, ReadsValuesAsPrivateProfileFilesDo) {
    // The text begins with a UTF-8 byte order mark, which must not disturb the first line.
    IniFile ini = IniFile::Parse(
        "\xEF\xBB\xBF; a comment\r\n"
        "[settings]\r\n"
        "  CopyAddr =  0  \r\n"
        "copyaddr=1\r\n"
        "Quoted=\"  spaced  \"\r\n"
        "Single='x'\r\n"
        "HalfQuoted=\"x\r\n"
        ";Hidden=1\r\n"
        "Empty=\r\n"
        "[Settings]\r\n"
        "Second=1\r\n");
    struct Case {
        const char* section;
        const char* key;
        // nullopt stands for a key that is not found, as distinct from "Empty=", which is found
        // with an empty value.
        std::optional<std::string> value;
    } cases[] = {
        {"Settings", "CopyAddr", "0"},  // names ignore case; the first key wins
        {"SETTINGS", "COPYADDR", "0"},
        {"Settings", "Quoted", "  spaced  "},
        {"Settings", "Single", "x"},
        {"Settings", "HalfQuoted", "\"x"},
        {"Settings", "Hidden", std::nullopt},  // commented out
        {"Settings", "Empty", ""},
        {"Settings", "Second", std::nullopt},  // only the first section of a name counts
        {"Other", "CopyAddr", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.Value(c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(IniFile, UntouchedFileIsWrittenBackAsItWas) {
    std::string text = "; kept\n\n[A]\nx = 1\nnot a key line\n[B]\n[A]\ny=2\n";
    EXPECT_EQ(IniFile::Parse(text).Serialize(), text);
    // Line ends are the exception to byte-for-byte output: CRLF comes back as LF.
    EXPECT_EQ(IniFile::Parse("[A]\r\nx=1\r\n").Serialize(), "[A]\nx=1\n");
}

TEST(IniFile, RewriteOrdersListedKeysFirstAndKeepsTheRest) {
    IniFile ini = IniFile::Parse(
        "; top\n"
        "[Other]\n"
        "b=2\n"
        "\n"
        "[Settings]\n"
        "Unknown=7\n"
        "B=old\n"
        "; note\n"
        "gone=1\n"
        "b=duplicate\n"
        "\n"
        "[Last]\n"
        "c=3\n");
    // A and B move to the top in list order. B replaces "B=old", and the later "b=duplicate" goes
    // too because names ignore case; Gone has no value, so "gone=1" is removed. The unlisted key,
    // the note and the blank line before [Last] stay.
    ASSERT_TRUE(ini.RewriteSection("Settings", {{"A", "1"}, {"B", "2"}, {"Gone", std::nullopt}}));
    EXPECT_EQ(ini.Serialize(),
              "; top\n"
              "[Other]\n"
              "b=2\n"
              "\n"
              "[Settings]\n"
              "A=1\n"
              "B=2\n"
              "Unknown=7\n"
              "; note\n"
              "\n"
              "[Last]\n"
              "c=3\n");
}

TEST(IniFile, RewriteAppendsAMissingSection) {
    IniFile empty = IniFile::Parse("");
    ASSERT_TRUE(empty.RewriteSection("Settings", {{"A", "1"}}));
    EXPECT_EQ(empty.Serialize(), "[Settings]\nA=1\n");

    IniFile other = IniFile::Parse("[Other]\nx=1\n");
    // A blank line separates the new section from existing text; the empty file above gets none.
    ASSERT_TRUE(other.RewriteSection("Settings", {{"A", "1"}}));
    EXPECT_EQ(other.Serialize(), "[Other]\nx=1\n\n[Settings]\nA=1\n");
}

TEST(IniFile, ValuesThatReadingWouldAlterAreQuoted) {
    for (std::string value : {" lead", "trail ", "\"quoted\"", "'single'", "a=b", "\"half", ""}) {
        IniFile ini = IniFile::Parse("");
        ASSERT_TRUE(ini.RewriteSection("S", {{"K", value}}));
        // Checks the round trip rather than the quoting itself: written bare, " lead" would lose
        // its space and "'single'" its quotes.
        EXPECT_EQ(IniFile::Parse(ini.Serialize()).Value("S", "K"), value) << ini.Serialize();
    }
}

TEST(IniFile, ValueWithALineBreakIsRefusedAndNothingChanges) {
    IniFile ini = IniFile::Parse("[S]\nK=1\n");
    // A comes first and is valid, but it must not be written either: one bad entry refuses the
    // whole list.
    EXPECT_FALSE(ini.RewriteSection("S", {{"A", "ok"}, {"K", "two\nlines"}}));
    EXPECT_FALSE(ini.RewriteSection("S", {{"K=", "1"}}));
    EXPECT_EQ(ini.Serialize(), "[S]\nK=1\n");
}

}  // namespace
}  // namespace vel
