// The source format of the opcode help texts and the record layout written for the loader.

#include <gtest/gtest.h>

#include <string>

#include "jvmspec-pack/help_source.h"
#include "jvmspec-pack/reference_file.h"

namespace vel {
namespace {

// The two records differ on purpose: the first has a CRLF line end, trailing blanks and doubled
// empty lines, the second gives Stack: before Short: and ends without a newline.
TEST(HelpSource, RecordsKeepTheirOrderAndJoinTheirLines) {
    std::string error;
    auto records = ParseHelpSource(
        "# comment\n"
        "\n"
        "[iconst_<i>]\r\n"
        "Short: Push an int  \n"
        "Stack: ... → ..., value\n"
        "First line of a paragraph\n"
        "  continues here.\n"
        "# a comment inside the text is left out\n"
        "\n"
        "\n"
        "A list:\n"
        "- one\n"
        "  wrapped\n"
        "- two\n"
        "[nop]\n"
        "Stack: ... → ...\n"
        "Short: Nothing\n"
        "Does nothing.",
        error);
    ASSERT_TRUE(records.has_value()) << error;
    // Must stop the test on a wrong count, because both records are indexed below.
    ASSERT_EQ(records->size(), 2u);
    const HelpText& first = (*records)[0];
    EXPECT_EQ(first.name, "iconst_<i>");
    EXPECT_EQ(first.short_description, "Push an int");
    EXPECT_EQ(first.operand_stack, "... → ..., value");
    // Wrapped lines join with one space whatever their indentation, a run of empty lines becomes
    // one paragraph break, and a line starting with a dash keeps a line of its own.
    EXPECT_EQ(first.full_description, "First line of a paragraph continues here.\n\nA list:\n- one wrapped\n- two");
    const HelpText& second = (*records)[1];
    EXPECT_EQ(second.name, "nop");
    EXPECT_EQ(second.short_description, "Nothing");
    EXPECT_EQ(second.full_description, "Does nothing.");
}

// A missing field is reported at the line of the record's header, a repeated one at the repeating
// line. The second [nop] also lacks its fields, but the duplicate name is what gets reported.
TEST(HelpSource, FaultsAreReportedWithTheirLine) {
    struct Case {
        const char* source;
        const char* error;
    } cases[] = {
        {"", "no records"},
        {"# only a comment\n", "no records"},
        {"text\n[nop]\nShort: s\nStack: t\nbody\n", "line 1: text outside a record"},
        {"[nop]\nStack: t\nbody\n", "line 1: record nop has no Short:"},
        {"[nop]\nShort: s\nbody\n", "line 1: record nop has no Stack:"},
        {"[a]\nShort: s\nStack: t\nbody\n\n[nop]\nShort: s\nStack: t\n", "line 6: record nop has no full description"},
        {"[nop]\nShort: s\nShort: s\n", "line 3: second Short: line"},
        {"[nop]\nShort: s\nStack: t\nbody\n[nop]\n", "line 5: second record named nop"},
        {"[ ]\n", "line 1: empty record name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string error;
        EXPECT_FALSE(ParseHelpSource(c.source, error).has_value());
        EXPECT_EQ(error, c.error);
    }
}

TEST(ReferenceFile, FieldsAreLittleEndianLengthsAndText) {
    std::string error;
    auto bytes = SerializeHelpTexts({{"ab", "", "c", std::string(300, 'x')}}, error);
    ASSERT_TRUE(bytes.has_value());
    // Each text is a two-byte length and its bytes, with no terminator and no record count. An
    // empty text is just 0, 0, and 300 is 0x012C, stored as 2C 01.
    std::vector<std::uint8_t> expected = {2, 0, 'a', 'b', 0, 0, 1, 0, 'c', 0x2C, 0x01};
    expected.insert(expected.end(), 300, 'x');
    EXPECT_EQ(*bytes, expected);

    // 65536 is one more than a two-byte length can hold, so the record is refused instead of being
    // cut.
    EXPECT_FALSE(SerializeHelpTexts({{"big", "", "", std::string(65536, 'x')}}, error).has_value());
    EXPECT_EQ(error, "a text of record big is longer than 65535 bytes");
}

TEST(ReferenceFile, StartsWithTheUnpackedSizeLittleEndian) {
    // The size has a different value in each byte, so a swapped order would show.
    std::vector<std::uint8_t> data(0x10203, 'a');
    auto file = BuildReferenceFile(data);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ((std::vector<std::uint8_t>(file->begin(), file->begin() + 4)), (std::vector<std::uint8_t>{0x03, 0x02, 0x01, 0x00}));
    EXPECT_FALSE(BuildReferenceFile({}).has_value());
}

}  // namespace
}  // namespace vel
