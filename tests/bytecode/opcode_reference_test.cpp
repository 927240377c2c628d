// Loading the opcode help texts: files built here record by record, and the file that the build
// puts into the program directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/text_convert.h"
#include "bytecode/opcode_reference.h"
#include "bytecode/opcode_table.h"
#include "java_build.h"
#include "jvmspec-pack/reference_file.h"

namespace vel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One record for every reference name of the opcode table, in table order.
std::vector<HelpText> ReferenceRecords() {
    // The texts are made from the name with a different word for each field, so a test can tell a
    // swapped field or a wrong record from the text alone. Opcode 0 comes first in the table,
    // which makes nop record 0; a test below relies on that.
    std::vector<HelpText> records;
    std::set<std::string> seen;
    for (const OpcodeInfo& row : kOpcodeTable) {
        // Families share one name: ifeq and its siblings all point to "if<cond>", and only the
        // first of them adds a record. Rows without a name add none.
        if (row.reference_name && seen.insert(row.reference_name).second) {
            std::string name = row.reference_name;
            records.push_back({name, "short " + name, "stack " + name, "full " + name});
        }
    }
    return records;
}

// The record data before it is packed. Tests that break the records change these bytes; tests that
// break the container change the result of FileOf.
Bytes Unpacked(const std::vector<HelpText>& records) {
    std::string error;
    return *SerializeHelpTexts(records, error);
}

// Packs the data into the file format: four bytes of unpacked size, then the compressed stream.
Bytes FileOf(const Bytes& unpacked) { return *BuildReferenceFile(unpacked); }

Bytes FileOf(const std::vector<HelpText>& records) { return FileOf(Unpacked(records)); }

// The one state shared by a new, a released and a failed reference: marked as failed, without
// records, and with index -1 for each of the 256 bytes.
void ExpectEmpty(const OpcodeReference& reference) {
    EXPECT_TRUE(reference.LoadFailed());
    EXPECT_TRUE(reference.Records().empty());
    for (int op = 0; op < 256; ++op) EXPECT_EQ(reference.RecordIndex(static_cast<std::uint8_t>(op)), -1) << op;
}

TEST(OpcodeReference, StartsEmptyAndFailed) { ExpectEmpty(OpcodeReference()); }

TEST(OpcodeReference, EveryReferenceNameLinksItsOpcodesToItsRecord) {
    auto records = ReferenceRecords();
    OpcodeReference reference;
    reference.LoadFromBytes(FileOf(records));
    ASSERT_FALSE(reference.LoadFailed());
    EXPECT_EQ(reference.Records().size(), records.size());
    for (int op = 0; op < 256; ++op) {
        SCOPED_TRACE(op);
        const char* name = kOpcodeTable[op].reference_name;
        int index = reference.RecordIndex(static_cast<std::uint8_t>(op));
        if (!name) {
            EXPECT_EQ(index, -1);
            continue;
        }
        // Must stop the loop here, because -1 cast to size_t would index far outside the records.
        ASSERT_GE(index, 0);
        const OpcodeHelpRecord& record = reference.Records()[static_cast<std::size_t>(index)];
        EXPECT_EQ(record.name, name);
        EXPECT_EQ(record.short_description, "short " + std::string(name));
        EXPECT_EQ(record.operand_stack, "stack " + std::string(name));
        EXPECT_EQ(record.full_description, "full " + std::string(name));
        // Compares addresses, not texts: RecordOrNoData has to return the element of Records()
        // itself, not a copy.
        EXPECT_EQ(&reference.RecordOrNoData(static_cast<std::uint8_t>(op)), &record);
    }
}

TEST(OpcodeReference, BreakpointImpdepAndUndefinedBytesHaveNoRecord) {
    OpcodeReference reference;
    reference.LoadFromBytes(FileOf(ReferenceRecords()));
    ASSERT_FALSE(reference.LoadFailed());
    // These are breakpoint, three undefined bytes and both impdep opcodes. RecordOrNoData still
    // returns a record for them, with "no data" in all four fields, so a caller can show its
    // result without testing the index first.
    for (int op : {0xCA, 0xCB, 0xE0, 0xFD, 0xFE, 0xFF}) {
        SCOPED_TRACE(op);
        EXPECT_EQ(reference.RecordIndex(static_cast<std::uint8_t>(op)), -1);
        const OpcodeHelpRecord& none = reference.RecordOrNoData(static_cast<std::uint8_t>(op));
        EXPECT_EQ(none.name, "no data");
        EXPECT_EQ(none.short_description, "no data");
        EXPECT_EQ(none.operand_stack, "no data");
        EXPECT_EQ(none.full_description, "no data");
    }
}

TEST(OpcodeReference, RecordsAreSortedByteWiseWithPrefixesFirst) {
    auto records = ReferenceRecords();
    // Extra names: a prefix of a reference name, upper case, and bytes above 0x7F (UTF-8), which
    // sort last when bytes compare as unsigned values.
    for (const char* extra : {"\xC3\xA9tiquette", "if", "Zeta", "a", "breakpoint"}) records.push_back({extra, "s", "o", "f"});
    OpcodeReference reference;
    reference.LoadFromBytes(FileOf(records));
    ASSERT_FALSE(reference.LoadFailed());
    const auto& sorted = reference.Records();
    ASSERT_EQ(sorted.size(), records.size());
    // A name that is not found gives the size of the list, one past the last valid position.
    auto position = [&](std::string_view name) {
        auto found = std::find_if(sorted.begin(), sorted.end(), [&](const OpcodeHelpRecord& r) { return r.name == name; });
        return found - sorted.begin();
    };
    // Upper case sorts before lower case because 'Z' is 0x5A and 'a' is 0x61.
    EXPECT_EQ(position("Zeta"), 0);
    EXPECT_EQ(position("a"), 1);
    EXPECT_EQ(position("aaload"), 2);
    // The first byte is 0xC3; compared as a signed char it would be -61 and put this name at the
    // front.
    EXPECT_EQ(position("\xC3\xA9tiquette"), static_cast<std::ptrdiff_t>(sorted.size()) - 1);
    // A prefix comes directly before the longer name. The order after it follows from the bytes
    // '<' (0x3C), '_' (0x5F) and 'n' (0x6E).
    EXPECT_EQ(position("if") + 1, position("if<cond>"));
    EXPECT_LT(position("if<cond>"), position("if_acmp<cond>"));
    EXPECT_LT(position("if_icmp<cond>"), position("ifnonnull"));
    // Every opcode still finds its own record after the extra ones moved the positions.
    EXPECT_EQ(sorted[static_cast<std::size_t>(reference.RecordIndex(0x99))].name, "if<cond>");
    EXPECT_EQ(reference.RecordIndex(0xCA), -1);  // a record named breakpoint is listed, not linked
}

// Lookup by name has to land on the first of a run of equal names. The test checks the position
// only, not which of the two texts comes first.
TEST(OpcodeReference, DuplicateNamesLoadAndTheOpcodeGetsTheFirst) {
    auto records = ReferenceRecords();
    records.push_back({"nop", "second nop", "o", "f"});
    OpcodeReference reference;
    reference.LoadFromBytes(FileOf(records));
    ASSERT_FALSE(reference.LoadFailed());
    const auto& sorted = reference.Records();
    ASSERT_EQ(sorted.size(), records.size());
    auto index = static_cast<std::size_t>(reference.RecordIndex(0x00));
    EXPECT_EQ(sorted[index].name, "nop");
    // Either nothing precedes the record or its neighbour has another name, so the index is the
    // start of the run.
    EXPECT_TRUE(index == 0 || sorted[index - 1].name != "nop");
    ASSERT_LT(index + 1, sorted.size());
    EXPECT_EQ(sorted[index + 1].name, "nop");
}

TEST(OpcodeReference, TextsEndAtTheirLengthOrAtAZeroByte) {
    auto records = ReferenceRecords();
    // The explicit length 7 keeps the zero byte and what follows it; built from the plain literal,
    // the string would already end at "abc" and the test would show nothing.
    records[0].short_description = std::string("abc\0def", 7);
    records[0].operand_stack = "";
    OpcodeReference reference;
    reference.LoadFromBytes(FileOf(records));
    ASSERT_FALSE(reference.LoadFailed());
    const OpcodeHelpRecord& nop = reference.RecordOrNoData(0x00);
    EXPECT_EQ(nop.short_description, "abc");
    // A text that is present but empty stays empty and is not replaced by "no data".
    EXPECT_EQ(nop.operand_stack, "");
    // The field after the shortened one still reads correctly, so the reader advances by the
    // stored length (7) and not to the zero byte.
    EXPECT_EQ(nop.full_description, "full nop");
}

TEST(OpcodeReference, AMissingRecordFailsTheWholeLoad) {
    auto records = ReferenceRecords();
    OpcodeReference reference;
    // Loads a complete file first, so that the second load has data to clear.
    reference.LoadFromBytes(FileOf(records));
    ASSERT_FALSE(reference.LoadFailed());
    // A failed load after a good one leaves nothing of the earlier data.
    std::erase_if(records, [](const HelpText& r) { return r.name == "if<cond>"; });
    reference.LoadFromBytes(FileOf(records));
    ExpectEmpty(reference);
}

// Overwrites the size in the first four bytes, least significant byte first: 0x10 becomes 10 00 00
// 00. The file is taken by value, so the caller's bytes stay as they were.
Bytes WithSize(Bytes file, std::uint32_t size) {
    for (int i = 0; i < 4; ++i) file[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    return file;
}

TEST(OpcodeReference, DamagedFilesFailTheLoad) {
    Bytes good = Unpacked(ReferenceRecords());
    // Adds bytes behind valid records and packs the result anew. The size and the stream are then
    // correct, and only the reading of the records can fail.
    auto with_tail = [&](Bytes tail) {
        Bytes data = good;
        data.insert(data.end(), tail.begin(), tail.end());
        return FileOf(data);
    };
    Bytes stream_cut = FileOf(good);
    stream_cut.resize(stream_cut.size() - 1);
    Bytes stream_damaged = FileOf(good);
    // XOR with a nonzero value is certain to change the byte, whatever the stream holds there.
    stream_damaged[stream_damaged.size() / 2] ^= 0x5A;
    // In the tails each field is a two-byte length, low byte first, followed by its text; "last
    // field runs past the data" announces 10 bytes and has 4. The size in the header has to match
    // exactly, so one too many and one too few both fail. A file of three bytes cannot even hold
    // the size.
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"empty file", {}},
        {"three bytes", {0x10, 0x00, 0x00}},
        {"size without a stream", {0x10, 0x00, 0x00, 0x00}},
        {"last field runs past the data", with_tail({1, 0, 'x', 1, 0, 's', 1, 0, 'o', 10, 0, 'f', 'u', 'l', 'l'})},
        {"field length cut", with_tail({1})},
        {"record of three fields", with_tail({1, 0, 'x', 1, 0, 's', 1, 0, 'o'})},
        {"size above the unpacked data", WithSize(FileOf(good), static_cast<std::uint32_t>(good.size() + 1))},
        {"size below the unpacked data", WithSize(FileOf(good), static_cast<std::uint32_t>(good.size() - 1))},
        // A damaged header must not make the loader reserve gigabytes (found by fuzzing).
        {"size beyond any opcode reference", WithSize(FileOf(good), 0xFFFFFFF0u)},
        {"size just above the limit", WithSize(FileOf(good), static_cast<std::uint32_t>(kMaxOpcodeReferenceSize + 1))},
        {"stream cut short", stream_cut},
        {"stream damaged", stream_damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpcodeReference reference;
        // Starts every case from a loaded reference, so the check also covers that the failed load
        // drops the earlier records.
        reference.LoadFromBytes(FileOf(ReferenceRecords()));
        reference.LoadFromBytes(c.file);
        ExpectEmpty(reference);
    }
}

TEST(OpcodeReference, LoadsFromAFileAndFailsWithoutOne) {
    test::TempDir dir;
    test::WriteBytes(dir.path() / "jvmspec.dat", FileOf(ReferenceRecords()));
    OpcodeReference reference;
    reference.LoadFromFile(Utf8ToUtf16((dir.path() / "jvmspec.dat").string()));
    EXPECT_FALSE(reference.LoadFailed());
    // Reuses the loaded object: a file that is missing must clear it, just as damaged bytes do.
    reference.LoadFromFile(Utf8ToUtf16((dir.path() / "missing.dat").string()));
    ExpectEmpty(reference);
}

TEST(OpcodeReference, ReleaseEmptiesTheReference) {
    OpcodeReference reference;
    reference.LoadFromBytes(FileOf(ReferenceRecords()));
    ASSERT_FALSE(reference.LoadFailed());
    reference.Release();
    ExpectEmpty(reference);
}

// Load() reads the file of the given program folder, never the one in the current directory, and
// leaves the current directory alone.
TEST(OpcodeReference, LoadReadsTheProgramDirectory) {
    auto in_program = ReferenceRecords();
    // Both folders hold a valid file, so loading succeeds either way; only the extra record tells
    // which one was read.
    in_program.push_back({"only in the program folder", "s", "o", "f"});
    test::TempDir program;
    test::WriteBytes(program.path() / "jvmspec.dat", FileOf(in_program));
    auto in_current = ReferenceRecords();
    in_current.push_back({"only in the current directory", "s", "o", "f"});
    test::TempDir current;
    test::WriteBytes(current.path() / "jvmspec.dat", FileOf(in_current));
    // The current directory belongs to the whole process, and other tests would run in the
    // temporary one if it were not put back.
    auto before = std::filesystem::current_path();
    std::filesystem::current_path(current.path());

    OpcodeReference reference;
    // The folder is passed with its trailing separator.
    reference.Load(Utf8ToUtf16(program.path().string() + "/"));
    // The temporary path may go through a symbolic link, while current_path reports the resolved
    // one, hence canonical. An EXPECT is used because an ASSERT would leave the test before the
    // directory is restored.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(current.path()));
    std::filesystem::current_path(before);

    ASSERT_FALSE(reference.LoadFailed());
    // The views point into the data of `reference`, so it must not be loaded again or released
    // while they are in use.
    std::vector<std::string_view> names;
    for (const OpcodeHelpRecord& record : reference.Records()) names.push_back(record.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "only in the program folder"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "only in the current directory"), names.end());

    // The current directory was restored above, and the named folder does not exist, so a success
    // here would mean that Load looks somewhere else as well.
    OpcodeReference empty_folder;
    empty_folder.Load(Utf8ToUtf16(current.path().string() + "/missing/"));
    EXPECT_TRUE(empty_folder.LoadFailed());
}

// The file that the build writes next to the program, from the help texts in the repository.
TEST(OpcodeReference, BuiltFileHasTextsForEveryOpcode) {
    OpcodeReference reference;
    // The path is joined at compile time from a string macro that the build defines.
    reference.LoadFromFile(Utf8ToUtf16(VELLMORA_PROGRAM_DIR "/jvmspec.dat"));
    ASSERT_FALSE(reference.LoadFailed()) << "jvmspec.dat in " << VELLMORA_PROGRAM_DIR;
    for (int op = 0; op < 256; ++op) {
        if (!kOpcodeTable[op].reference_name) continue;
        SCOPED_TRACE(kOpcodeTable[op].reference_name);
        ASSERT_GE(reference.RecordIndex(static_cast<std::uint8_t>(op)), 0);
    }
    // Goes over all records in the file, including those that no opcode links to.
    for (const OpcodeHelpRecord& record : reference.Records()) {
        SCOPED_TRACE(record.name);
        EXPECT_FALSE(record.short_description.empty());
        EXPECT_FALSE(record.operand_stack.empty());
        EXPECT_FALSE(record.full_description.empty());
        // Stack effects use one notation: before, an arrow, after.
        bool special = record.operand_stack.starts_with("Same as") || record.operand_stack.starts_with("(defined");
        // The bytes are the arrow in UTF-8. Texts that refer to another instruction or leave the
        // effect undefined have no arrow and are recognised by how they start.
        EXPECT_TRUE(special || record.operand_stack.find("\xE2\x86\x92") != std::string_view::npos) << record.operand_stack;
    }
}

}  // namespace
}  // namespace vel
