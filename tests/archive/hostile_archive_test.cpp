// Archives written to be hard to read: each opens with what it holds, or is refused with the
// reason, and never crashes; what opens is written back raw and still reads (Python's zipfile and
// the JVM judge).

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "archive_test_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

struct HostileCase {
    const char* name;         // the case of hostile_zips.py
    const char* open_reason;  // the reason the archive is refused; null when it opens
    const char* entry;        // the entry that is read (when it opens)
    const char* read_reason;  // the reason that entry is refused; null when it reads
    const char* note;         // a note the archive gives on opening, or null
    bool jvm_runs;            // data in front of the program jar: the saved file still runs
    bool python_reads = true;  // false where zipfile cannot read the archive: the layer's own reads judge
};

const HostileCase kCases[] = {
    {"parent_name", nullptr, "../evil.class", nullptr,
     "Entry ../evil.class is not a safe path: it is listed, never written as a file", false},
    {"absolute_name", nullptr, "/tmp/evil.class", nullptr,
     "Entry /tmp/evil.class is not a safe path: it is listed, never written as a file", false},
    {"backslash_parent_name", nullptr, "p\\..\\..\\evil.class", nullptr,
     "Entry p\\..\\..\\evil.class is not a safe path: it is listed, never written as a file", false},
    {"drive_name", nullptr, "C:/evil.class", nullptr,
     "Entry C:/evil.class is not a safe path: it is listed, never written as a file", false},
    {"encrypted", nullptr, "p/A.class", "Entry p/A.class is encrypted", nullptr, false},
    {"oversized", nullptr, "p/A.class", "Entry p/A.class declares 314572800 bytes, more than the 256 MiB a class may have",
     nullptr, false},
    {"bomb", nullptr, "p/Bomb.class", "a ratio that marks a zip bomb", nullptr, false},
    {"crc_mismatch", nullptr, "p/A.class", "CRC mismatch in p/A.class", nullptr, false},
    {"longer_than_declared", nullptr, "p/A.class", "Entry p/A.class: inflates to more than the declared 1027 bytes",
     nullptr, false},
    {"shorter_than_declared", nullptr, "p/A.class", "Entry p/A.class: inflates to 1028 bytes, not the declared 1029",
     nullptr, false},
    {"stored_size_lie", nullptr, "p/A.class", "Entry p/A.class is stored with 1028 bytes, not the declared 1029",
     nullptr, false},
    {"damaged_data", nullptr, "p/A.class", "Entry p/A.class: its compressed data is cut short", nullptr, false},
    {"bzip2", nullptr, "p/A.class", "Entry p/A.class uses compression method 12, which cannot be read", nullptr, false},
    {"zip64", nullptr, "p/A.class", nullptr, nullptr, false},
    {"zip64_after_script", nullptr, "p/A.class", nullptr, "35 bytes precede the archive", false},
    // zipfile takes the zip64 end record to be 56 bytes long.
    {"zip64_extensible_after_script", nullptr, "p/A.class", nullptr, "35 bytes precede the archive", false, false},
    {"descriptors", nullptr, "b/B.class", nullptr, nullptr, false},
    {"zip64_descriptors", nullptr, "b/B.class", nullptr, nullptr, false},
    {"duplicate_names", nullptr, "p/A.class", nullptr, "2 entries are named p/A.class: the first one is read", false},
    {"empty", nullptr, nullptr, nullptr, nullptr, false},
    {"commented", nullptr, "p/A.class", nullptr, nullptr, false},
    {"script_before_zip", nullptr, "Greeting.class", nullptr, "35 bytes precede the archive", true},
    {"script_before_zip_offsets_from_file", nullptr, "Greeting.class", nullptr, "35 bytes precede the archive", true},
    {"truncated", "No zip end record found: not a zip file", nullptr, nullptr, nullptr, false},
    {"garbage", "No zip end record found: not a zip file", nullptr, nullptr, nullptr, false},
    {"empty_file", "No zip end record found: not a zip file", nullptr, nullptr, nullptr, false},
    {"end_record_only_bad_offset", "The central directory is larger than the file", nullptr, nullptr, nullptr, false},
    {"local_header_missing", "Entry p/A.class has no local header where its record points", nullptr, nullptr, nullptr,
     false},
    {"end_record_counts_fewer", "The central directory holds more entries than its end record counts", nullptr, nullptr,
     nullptr, false},
    {"end_record_counts_more", "The end record counts more entries than its central directory holds", nullptr, nullptr,
     nullptr, false},
};

class HostileArchiveTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchiveTest, OpensWithWhatItHoldsOrIsRefusedWithTheReason) {
    const HostileCase& c = GetParam();
    VEL_REQUIRE_JDK();
    test::TempDir dir;
    // The cases that put data in front of a jar take the program's; the others a library's.
    fs::path jar = "/usr/share/java/asm.jar";
    if (c.jvm_runs) {
        test::ProgramJar program = test::MakeProgramJar(dir.path());
        ASSERT_EQ(program.error, "");
        jar = program.jar;
    }
    fs::path zip = dir.path() / "hostile.zip";
    test::CommandResult made = test::RunPythonScript("hostile_zips.py", {c.name, zip.string(), jar.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;

    ArchiveError error;
    auto archive = Archive::Open(zip, &error);
    if (c.open_reason) {
        EXPECT_FALSE(archive);
        EXPECT_EQ(error.reason, c.open_reason);
        return;
    }
    ASSERT_TRUE(archive) << error.reason;
    if (c.note) {
        EXPECT_EQ(archive->Notes(), std::vector<std::string>{c.note});
    } else {
        EXPECT_EQ(archive->Notes(), std::vector<std::string>{});
    }
    std::optional<std::vector<std::uint8_t>> contents;
    if (c.entry) {
        auto index = archive->Find(c.entry);
        ASSERT_TRUE(index);
        contents = archive->Read(*index, &error);
        if (c.read_reason) {
            EXPECT_FALSE(contents);
            EXPECT_NE(error.reason.find(c.read_reason), std::string::npos) << error.reason;
        } else {
            ASSERT_TRUE(contents) << error.reason;
            // What Python reads for the same name (for duplicates: zipfile reads the last one).
            if (std::string(c.name) != "duplicate_names" && c.python_reads) {
                EXPECT_EQ(test::Hex(*contents), test::JudgeRead(zip, c.entry));
            }
        }
    }
    if (c.read_reason) return;  // Python refuses these too: nothing to judge a save by

    // Saved with the read entry changed, into a folder of its own: the rest stays raw, Python
    // reads it all, and no name became a path.
    fs::path out = dir.path() / "out";
    fs::create_directory(out);
    fs::path saved = out / "saved.zip";
    ArchiveChanges changes;
    if (contents) {
        // A class the JVM runs gets a changed constant; other contents get one more byte.
        if (c.jvm_runs) {
            contents = test::ReplaceText(*contents, test::kGreeting, test::kChangedGreeting);
        } else {
            contents->push_back('!');
        }
        changes.contents[*archive->Find(c.entry)] = *contents;
    }
    ASSERT_TRUE(WriteArchive(*archive, changes, saved, &error)) << error.reason;
    EXPECT_EQ(test::NamesIn(out), std::vector<std::string>{"saved.zip"});
    EXPECT_FALSE(fs::exists(dir.path() / "evil.class"));
    if (c.python_reads) {
        EXPECT_EQ(test::JudgeTest(saved), "ok");
        auto before = test::JudgeEntries(zip);
        auto after = test::JudgeEntries(saved);
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t line = 0; line < before.size(); ++line) {
            bool changed = contents && line == 3 + *archive->Find(c.entry);
            if (!changed) {
                EXPECT_EQ(before[line], after[line]) << "line " << line;
            }
        }
    }
    auto reopened = Archive::Open(saved, &error);
    ASSERT_TRUE(reopened) << error.reason;
    EXPECT_EQ(test::EntryNames(*reopened), test::EntryNames(*archive));
    EXPECT_EQ(reopened->Notes(), archive->Notes());
    if (contents) {
        EXPECT_EQ(reopened->Read(*reopened->Find(c.entry), &error), contents);
    }
    if (c.jvm_runs) {
        // On the class path, and as the self-running file its script makes it.
        std::string expected = std::string(test::kChangedGreeting) + "\n";
        EXPECT_EQ(test::RunJava({"-cp", saved.string(), "Main"}).output, expected);
        EXPECT_EQ(test::RunCommand({"sh", saved.string()}).output, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileArchiveTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Entries the layer cannot read cannot be changed either, but they are copied raw like any other.
struct UnwritableCase {
    const char* name;    // the case of hostile_zips.py, holding p/A.class
    const char* reason;  // why a change of p/A.class is refused
};

class UnwritableEntryTest : public testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableEntryTest, AChangeIsRefusedAndTheEntryOtherwiseCopiedRaw) {
    test::TempDir dir;
    fs::path zip = dir.path() / "in.zip";
    test::CommandResult made = test::RunPythonScript("hostile_zips.py", {GetParam().name, zip.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    ArchiveError error;
    auto archive = Archive::Open(zip, &error);
    ASSERT_TRUE(archive) << error.reason;
    ArchiveChanges changes;
    changes.contents[*archive->Find("p/A.class")] = {1, 2, 3};
    fs::path saved = dir.path() / "saved.zip";
    EXPECT_FALSE(WriteArchive(*archive, changes, saved, &error));
    EXPECT_EQ(error.reason, GetParam().reason);
    EXPECT_FALSE(fs::exists(saved));

    ASSERT_TRUE(WriteArchive(*archive, {}, saved, &error)) << error.reason;
    EXPECT_EQ(test::JudgeEntries(saved), test::JudgeEntries(zip));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwritableEntryTest,
    testing::Values(UnwritableCase{"bzip2", "Entry p/A.class uses compression method 12, which cannot be written"},
                    UnwritableCase{"encrypted", "Entry p/A.class is encrypted and cannot be written"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vel
