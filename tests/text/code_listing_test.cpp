// The code listing's rows against what javap prints for javac-built methods (switches at every
// alignment, wide, the last instruction), its rows for bytes that do not decode, and the copy,
// find and selection rules over the rows.

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "base/text_convert.h"
#include "java_build.h"
#include "model/class_file.h"
#include "model/code_attribute.h"
#include "text/code_listing.h"
#include "text/hex_bytes.h"
#include "text/utf8_text.h"

namespace vel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each method puts its switch after 0 to 3 three-byte iincs, so the switch opcode stands at
// offsets 1, 4, 7 and 10: every remainder of 4, and with it every padding length.
constexpr char kSwitchesSource[] = R"java(
public class Switches {
    static int table0(int x) { switch (x) { case 0: return 10; case 1: return 11; case 2: return 12; default: return -1; } }
    static int table1(int x) { x += 1; switch (x) { case 0: return 10; case 1: return 11; case 2: return 12; default: return -1; } }
    static int table2(int x) { x += 1; x += 1; switch (x) { case 0: return 10; case 1: return 11; case 2: return 12; default: return -1; } }
    static int table3(int x) { x += 1; x += 1; x += 1; switch (x) { case 0: return 10; case 1: return 11; case 2: return 12; default: return -1; } }
    static int lookup0(int x) { switch (x) { case 1: return 1; case 1000: return 2; case 100000: return 3; default: return 0; } }
    static int lookup1(int x) { x += 1; switch (x) { case 1: return 1; case 1000: return 2; case 100000: return 3; default: return 0; } }
    static int lookup2(int x) { x += 1; x += 1; switch (x) { case 1: return 1; case 1000: return 2; case 100000: return 3; default: return 0; } }
    static int lookup3(int x) { x += 1; x += 1; x += 1; switch (x) { case 1: return 1; case 1000: return 2; case 100000: return 3; default: return 0; } }
    static int widened(int x) { int a = x; a += 1000; return a * x; }
    static String text(Object o) { return "value " + o.toString(); }
}
)java";

// One instruction as javap prints it: the decimal offset before the colon and the name after it,
// without operands.
struct JavapInstruction {
    std::size_t offset;
    std::string mnemonic;
};

// The instruction lines of each method in `javap -c -p` output, by method name.
std::map<std::string, std::vector<JavapInstruction>> JavapInstructions(const std::string& output) {
    std::map<std::string, std::vector<JavapInstruction>> methods;
    // Matches a member header such as "  static int table0(int);" and captures the name right
    // before the parenthesis. The words before it are modifiers and types, each ending in a space.
    const std::regex method_line(R"(^  (?:[\w.$<>\[\]]+ )*([\w$<>]+)\(.*\);$)");
    // The part after the colon must start with a letter or underscore, so the target lines inside
    // a switch, which have a number there, are not taken for instructions.
    const std::regex instruction_line(R"(^\s+(\d+): ([a-z_][a-z0-9_]*))");
    std::istringstream lines(output);
    std::string line;
    // Points into the map's own storage, which stays valid when later methods are added because
    // std::map does not move its elements.
    std::vector<JavapInstruction>* current = nullptr;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_match(line, m, method_line)) {
            // Creates the method's entry even if no instruction follows. Methods are keyed by name
            // alone, so the compiled source must not contain overloads.
            current = &methods[m[1]];
        } else if (current && std::regex_search(line, m, instruction_line)) {
            current->push_back({std::stoul(m[1]), m[2]});
        }
    }
    return methods;
}

// javap names a widened iinc "iinc_w"; the listing shows the wide prefix.
std::string ListingMnemonic(const std::string& javap_mnemonic) {
    // Only the name differs: both tools treat the prefix and the iinc behind it as a single
    // instruction at the same offset.
    return javap_mnemonic == "iinc_w" ? "wide" : javap_mnemonic;
}

std::u16string Address(std::size_t offset) {
    char text[16];
    // Eight upper-case hex digits with leading zeros, so offset 26 gives 0000001A, the form of the
    // listing's address column.
    std::snprintf(text, sizeof text, "%08zX", offset);
    return Utf8ToUtf16(text);
}

TEST(CodeListingJavap, EveryRowAgreesWithJavap) {
    VEL_REQUIRE_JDK();
    // Targeting release 8 makes javac build the string in text() with StringBuilder calls and not
    // with invokedynamic.
    test::JavaBuild build = test::CompileJavaShared({{"Switches.java", kSwitchesSource}}, {"--release", "8"});
    ASSERT_TRUE(build.ok) << build.error;
    const std::string class_path = (build.classes_dir / "Switches.class").string();
    test::CommandResult javap = test::RunJdkToolCached("javap", {"-c", "-p", class_path});
    ASSERT_EQ(javap.exit_code, 0) << javap.output;
    auto expected = JavapInstructions(javap.output);

    CClassFile cls(nullptr);
    // Reads the same class file that javap was run on, so offsets and bytes can be compared
    // directly.
    ASSERT_TRUE(cls.Load(Utf8ToUtf16(class_path)));
    std::set<std::size_t> switch_alignments;
    int methods_seen = 0;
    for (const auto& method : cls.Methods()) {
        std::string name = Utf16ToUtf8(Utf8EntryText(Utf8At(cls.Pool(), method->NameIndex())).value()).value();
        if (name == "<init>") name = "Switches";  // javap names a constructor after its class
        const CAttrCode* code = FindCodeAttribute(*method);
        ASSERT_NE(code, nullptr) << name;
        // Looked up with count first, because the indexing below would add an empty entry for a
        // missing name and change the size that is compared at the end.
        ASSERT_TRUE(expected.count(name)) << name << "\n" << javap.output;
        const std::vector<JavapInstruction>& want = expected[name];
        std::vector<CodeListingRow> rows = CodeListingRows(code->Code(), &cls.Pool());
        ASSERT_EQ(rows.size(), want.size()) << name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(name + " row " + std::to_string(i));
            // A row's bytes run up to the next row's offset, or to the end of the code for the
            // last row. Comparing the hex text with them proves that the rows leave no gap, switch
            // padding included.
            const std::size_t end = i + 1 < rows.size() ? rows[i + 1].offset : code->Code().size();
            EXPECT_EQ(rows[i].offset, want[i].offset);
            EXPECT_EQ(rows[i].address, Address(want[i].offset));
            const Bytes bytes(code->Code().begin() + static_cast<std::ptrdiff_t>(rows[i].offset),
                              code->Code().begin() + static_cast<std::ptrdiff_t>(end));
            EXPECT_EQ(rows[i].hex, BytesToHexText(bytes));
            const std::string mnemonic = ListingMnemonic(want[i].mnemonic);
            const std::string text = Utf16ToUtf8(rows[i].text).value();
            // The mnemonic ends at the first space. For an instruction without operands find
            // returns npos, and substr then keeps the whole text.
            EXPECT_EQ(text.substr(0, text.find(' ')), mnemonic) << text;
            if (mnemonic == "tableswitch" || mnemonic == "lookupswitch") switch_alignments.insert(rows[i].offset % 4);
        }
        ++methods_seen;
    }
    // The loop shows that each loaded method is known to javap; the equal counts show that javap
    // lists no method the class lacks.
    EXPECT_EQ(methods_seen, static_cast<int>(expected.size()));
    // Guards the test's own source: if the compiler placed the switches elsewhere, a padding
    // length could go unchecked without any row failing.
    EXPECT_EQ(switch_alignments, (std::set<std::size_t>{0, 1, 2, 3}));
}

TEST(CodeListingRows, InvokeAndReturnGiveTwoRows) {
    // invokevirtual takes its opcode and two index bytes, so the return stands at offset 3. There
    // is no pool to resolve index 5, so the check below compares just the 13 letters of the
    // mnemonic.
    std::vector<CodeListingRow> rows = CodeListingRows(Bytes{0xB6, 0x00, 0x05, 0xB1}, nullptr);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].address, u"00000000");
    EXPECT_EQ(rows[0].hex, u"B6 00 05");
    EXPECT_EQ(rows[0].text.substr(0, 13), u"invokevirtual");
    EXPECT_EQ(rows[1].address, u"00000003");
    EXPECT_EQ(rows[1].hex, u"B1");
    EXPECT_EQ(rows[1].text, u"return");
}

// Tells two kinds of failure apart. When the length is unknown, one byte becomes a row and
// decoding resumes at the next; when the length is known but the code ends early, the remaining
// bytes form one row, as B6 00 does.
TEST(CodeListingRows, BytesThatDoNotDecode) {
    struct Case {
        const char* name;
        Bytes code;
        std::vector<std::u16string> hex;
        std::vector<std::u16string> text;
    } cases[] = {
        {"undefined opcode, one byte at a time", {0xCB, 0xCC, 0xB1}, {u"CB", u"CC", u"B1"},
         {kUnknownOpcodeText, kUnknownOpcodeText, u"return"}},
        {"last instruction cut off", {0xB1, 0xB6, 0x00}, {u"B1", u"B6 00"}, {u"return", kNoInstructionText}},
        {"wide before an opcode that cannot be widened", {0xC4, 0x60}, {u"C4", u"60"}, {kUnknownOpcodeText, u"iadd"}},
        {"switch header cut off", {0x00, 0xAA, 0x00}, {u"00", u"AA", u"00"},
         {u"nop", kUnknownOpcodeText, u"nop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CodeListingRow> rows = CodeListingRows(c.code, nullptr);
        // The columns are gathered whole and compared as vectors, so a missing or extra row fails
        // as well as a wrong text.
        std::vector<std::u16string> hex, text;
        for (const auto& row : rows) {
            hex.push_back(row.hex);
            text.push_back(row.text);
        }
        EXPECT_EQ(hex, c.hex);
        EXPECT_EQ(text, c.text);
    }
}

// nop, iload 5, goto, return: four rows with distinct texts.
std::vector<CodeListingRow> SampleRows() {
    // The rows start at offsets 0, 1, 3 and 6. The copy and find cases rely on these addresses and
    // on the order of the rows.
    return CodeListingRows(Bytes{0x00, 0x15, 0x05, 0xA7, 0xFF, 0xFC, 0xB1}, nullptr);
}

TEST(CodeListingCopy, EachColumnChoice) {
    std::vector<CodeListingRow> rows = SampleRows();
    ASSERT_EQ(rows.size(), 4u);
    // Two rows that are not neighbours, so the copy must follow the selection and not a range.
    const std::size_t two[] = {1, 3};
    struct Case {
        // A bit mask of the columns to copy. Address and hex are each followed by a tab even when
        // nothing comes after them, the instruction by none, and each row ends with a carriage
        // return and line feed.
        unsigned columns;
        std::u16string text;
    } cases[] = {
        {kAddressColumn, u"00000001\t\r\n00000006\t\r\n"},
        {kHexColumn, u"15 05\t\r\nB1\t\r\n"},
        {kInstructionColumn, rows[1].text + u"\r\nreturn\r\n"},
        {kAddressColumn | kHexColumn, u"00000001\t15 05\t\r\n00000006\tB1\t\r\n"},
        {kAddressColumn | kHexColumn | kInstructionColumn,
         u"00000001\t15 05\t" + rows[1].text + u"\r\n00000006\tB1\treturn\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        EXPECT_EQ(CodeRowsCopyText(rows, two, c.columns), c.text);
    }
    // With no rows or no columns there is nothing to copy, and the result is no value instead of
    // an empty text.
    EXPECT_EQ(CodeRowsCopyText(rows, {}, kHexColumn), std::nullopt);
    EXPECT_EQ(CodeRowsCopyText(rows, two, 0), std::nullopt);
}

TEST(CodeListingFind, OnePassFromTheCurrentRow) {
    std::vector<CodeListingRow> rows = SampleRows();
    struct Case {
        const char* name;
        std::u16string_view text;
        // The row the search starts from, which is itself looked at last. From row 2 forward the
        // order is 3, 0, 1, 2, so goto is still found in row 2. Without a value the search starts
        // at the first row, or at the last when going backward.
        std::optional<std::size_t> current;
        bool case_sensitive;
        bool backward;
        // The text 0000000 occurs in all four addresses, so the cases that use it show which row
        // is tried first: 2 after row 1, and 1 when going backward from row 2.
        std::optional<std::size_t> found;
    } cases[] = {
        {"instruction column, case ignored", u"RETURN", std::nullopt, false, false, 3},
        {"case kept", u"RETURN", std::nullopt, true, false, std::nullopt},
        {"hex column", u"15 05", std::nullopt, false, false, 1},
        {"address column", u"00000003", std::nullopt, false, false, 2},
        {"starts after the current row", u"0000000", 1, false, false, 2},
        {"wraps to the rows before", u"nop", 2, false, false, 0},
        {"the current row itself comes last", u"goto", 2, false, false, 2},
        {"backward", u"0000000", 2, false, true, 1},
        {"backward wraps", u"return", 0, false, true, 3},
        {"backward without a current row starts at the last", u"0000000", std::nullopt, false, true, 3},
        {"no hit", u"invokestatic", 1, false, false, std::nullopt},
        {"empty text", u"", 1, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindCodeRow(rows, c.current, {c.text, c.case_sensitive, c.backward}), c.found);
    }
    // An empty listing has no row to start from and must give no hit.
    EXPECT_EQ(FindCodeRow({}, std::nullopt, {u"nop", false, false}), std::nullopt);
}

TEST(CodeListingSelection, RangeOfTheFirstRunOfRows) {
    // Eight one-byte nops and an iload: rows 0 to 7 at offsets 0 to 7, row 8 at 8 (two bytes).
    std::vector<CodeListingRow> rows = CodeListingRows(Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x15, 0x01}, nullptr);
    ASSERT_EQ(rows.size(), 9u);
    struct Case {
        // Row numbers, not offsets. The two agree up to row 8 because the rows before it are one
        // byte long, and part only at the end of the two-byte iload.
        std::vector<std::size_t> selected;
        std::optional<std::pair<std::size_t, std::size_t>> range;
    } cases[] = {
        {{2, 3, 7}, std::pair<std::size_t, std::size_t>{2, 4}},
        {{5}, std::pair<std::size_t, std::size_t>{5, 6}},
        {{7, 8}, std::pair<std::size_t, std::size_t>{7, 10}},
        {{8}, std::pair<std::size_t, std::size_t>{8, 10}},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The end lies one past the last byte. Rows 2, 3 and 7 give 2 to 4, since the run stops at
        // the gap. The code size 10 supplies the end when the run includes the last row, so rows 7
        // and 8 give 7 to 10.
        std::optional<CodeRange> range = SelectedCodeRange(rows, c.selected, 10);
        ASSERT_EQ(range.has_value(), c.range.has_value());
        if (range) {
            EXPECT_EQ(range->start, c.range->first);
            EXPECT_EQ(range->end, c.range->second);
        }
    }
}

}  // namespace
}  // namespace vel
