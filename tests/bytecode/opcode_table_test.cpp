// The opcode table's columns, checked against the instruction set's own rules rather than row by
// row, its mnemonics against the opcode constants of the ASM library (Debian's libasm-java), read
// by a small Java program at test time, and its lengths and operand kinds against the JDK's
// disassembler reading a method that holds every opcode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "../model/class_bytes.h"
#include "bytecode/instruction.h"
#include "bytecode/opcode_table.h"
#include "java_build.h"

namespace vel {
namespace {

// The undefined bytes are 0xCB to 0xFD; above them only impdep1 and impdep2 remain.
bool Defined(int opcode) { return opcode <= 0xCA || opcode >= 0xFE; }

TEST(OpcodeTable, InstructionIdsAreTheOpcodeOrTheirSpecialValue) {
    for (int op = 0; op < 256; ++op) {
        // Up to breakpoint the id equals the opcode. The two impdep opcodes have ids of their own,
        // and all the bytes between share kNoInstruction.
        int expected = op <= 0xCA ? op : op == 0xFE ? kIdImpdep1 : op == 0xFF ? kIdImpdep2 : kNoInstruction;
        EXPECT_EQ(kOpcodeTable[op].instruction_id, expected) << std::hex << op;
    }
}

TEST(OpcodeTable, UndefinedBytesHaveNoNameAndLengthMinusTwo) {
    for (int op = 0; op < 256; ++op) {
        const OpcodeInfo& row = kOpcodeTable[op];
        // Comparing two conditions checks both directions: each undefined byte has the marker, and
        // no defined opcode has it.
        EXPECT_EQ(row.length == kLengthUndefined, !Defined(op)) << std::hex << op;
        EXPECT_EQ(row.mnemonic.empty(), !Defined(op)) << std::hex << op;
        if (!Defined(op)) {
            EXPECT_EQ(row.reference_name, nullptr);
            EXPECT_EQ(row.operand_kinds, 0u);
            EXPECT_EQ(row.local_type, kLocalNone);
        }
    }
}

TEST(OpcodeTable, MnemonicsAreUniqueAndShorterThanTheOperandColumn) {
    std::set<std::u16string_view> seen;
    for (const auto& row : kOpcodeTable) {
        if (row.mnemonic.empty()) continue;
        EXPECT_TRUE(seen.insert(row.mnemonic).second);
        EXPECT_LT(row.mnemonic.size(), 20u);
    }
    // 0x00 to 0xCA are 203 opcodes, and the two impdep opcodes make 205. Without this count, empty
    // mnemonics would just be skipped.
    EXPECT_EQ(seen.size(), 0xCBu + 2);
}

// The expected columns of one row. A null `reference_name` demands that the row has none, not that
// the column goes unchecked.
struct NamedRow {
    int opcode;
    const char16_t* mnemonic;
    const char* reference_name;
    int length;
    std::uint32_t kinds;
    LocalVariableType local_type;
};

// Test names show the opcode rather than a dump of the row's bytes.
void PrintTo(const NamedRow& row, std::ostream* out) { *out << "opcode " << row.opcode; }

class OpcodeRowTest : public testing::TestWithParam<NamedRow> {};

TEST_P(OpcodeRowTest, HasItsColumns) {
    const NamedRow& want = GetParam();
    const OpcodeInfo& row = OpcodeRow(static_cast<std::uint8_t>(want.opcode));
    EXPECT_EQ(row.mnemonic, std::u16string_view(want.mnemonic));
    if (want.reference_name) {
        ASSERT_NE(row.reference_name, nullptr);
        EXPECT_STREQ(row.reference_name, want.reference_name);
    } else {
        EXPECT_EQ(row.reference_name, nullptr);
    }
    EXPECT_EQ(row.length, want.length);
    EXPECT_EQ(row.operand_kinds, want.kinds);
    EXPECT_EQ(row.local_type, want.local_type);
}

// Samples for the columns that no general rule below covers. Short forms such as aload_3 have a
// local type but no operand kind, since the index is in the opcode. ret is the reverse: it has an
// index operand but no local type. invokedynamic has length 5 with a single two-byte operand; its
// last two bytes are zeros and have no kind.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpcodeRowTest,
    testing::Values(NamedRow{0x00, u"nop", "nop", 1, 0, kLocalNone},
                    NamedRow{0x02, u"iconst_m1", "iconst_<i>", 1, 0, kLocalNone},
                    NamedRow{0x0A, u"lconst_1", "lconst_<l>", 1, 0, kLocalNone},
                    NamedRow{0x0D, u"fconst_2", "fconst_<f>", 1, 0, kLocalNone},
                    NamedRow{0x10, u"bipush", "bipush", 2, kOperandSignedByte, kLocalNone},
                    NamedRow{0x11, u"sipush", "sipush", 3, kOperandSignedShort, kLocalNone},
                    NamedRow{0x12, u"ldc", "ldc", 2, kOperandConstant8, kLocalNone},
                    NamedRow{0x14, u"ldc2_w", "ldc2_w", 3, kOperandConstant16, kLocalNone},
                    NamedRow{0x18, u"dload", "dload", 2, kOperandLocal8, kLocalDouble},
                    NamedRow{0x2D, u"aload_3", "aload_<n>", 1, 0, kLocalReference},
                    NamedRow{0x3F, u"lstore_0", "lstore_<n>", 1, 0, kLocalLong},
                    NamedRow{0x38, u"fstore", "fstore", 2, kOperandLocal8, kLocalFloat},
                    NamedRow{0x4E, u"astore_3", "astore_<n>", 1, 0, kLocalReference},
                    NamedRow{0x84, u"iinc", "iinc", 3, kOperandLocal8 | kOperandIncrement, kLocalInt},
                    NamedRow{0x96, u"fcmpg", "fcmp<op>", 1, 0, kLocalNone},
                    NamedRow{0x98, u"dcmpg", "dcmp<op>", 1, 0, kLocalNone},
                    NamedRow{0x99, u"ifeq", "if<cond>", 3, kOperandBranch16, kLocalNone},
                    NamedRow{0xA4, u"if_icmple", "if_icmp<cond>", 3, kOperandBranch16, kLocalNone},
                    NamedRow{0xA6, u"if_acmpne", "if_acmp<cond>", 3, kOperandBranch16, kLocalNone},
                    NamedRow{0xA8, u"jsr", "jsr", 3, kOperandBranch16, kLocalNone},
                    NamedRow{0xA9, u"ret", "ret", 2, kOperandLocal8, kLocalNone},
                    NamedRow{0xAA, u"tableswitch", "tableswitch", kLengthComputed, 0, kLocalNone},
                    NamedRow{0xAB, u"lookupswitch", "lookupswitch", kLengthComputed, 0, kLocalNone},
                    NamedRow{0xB9, u"invokeinterface", "invokeinterface", 5, kOperandConstant16 | kOperandCount, kLocalNone},
                    NamedRow{0xBA, u"invokedynamic", "invokedynamic", 5, kOperandConstant16, kLocalNone},
                    NamedRow{0xBC, u"newarray", "newarray", 2, kOperandArrayType, kLocalNone},
                    NamedRow{0xC4, u"wide", "wide", kLengthComputed, 0, kLocalNone},
                    NamedRow{0xC5, u"multianewarray", "multianewarray", 4, kOperandConstant16 | kOperandCount, kLocalNone},
                    NamedRow{0xC7, u"ifnonnull", "ifnonnull", 3, kOperandBranch16, kLocalNone},
                    NamedRow{0xC8, u"goto_w", "goto_w", 5, kOperandBranch32, kLocalNone},
                    NamedRow{0xCA, u"breakpoint", nullptr, 1, 0, kLocalNone},
                    NamedRow{0xFE, u"impdep1", nullptr, 1, 0, kLocalNone},
                    NamedRow{0xFF, u"impdep2", nullptr, 1, 0, kLocalNone}));

// The library is needed to compile the Java program and again to run it. The test fails when the
// jar is missing instead of skipping the comparison.
constexpr const char* kAsmJar = "/usr/share/java/asm.jar";

// ASM's opcode constants by name ("ILOAD_0" -> 26), with everything else the classes hold.
std::map<std::string, int> AsmConstants(std::string& error) {
    std::ifstream source(std::string(VELLMORA_SOURCE_DIR) + "/tests/bytecode/AsmOpcodes.java");
    std::stringstream text;
    text << source.rdbuf();
    // An empty map together with `error` is how both a failed compilation and a failed run are
    // reported; the caller prints the error.
    auto build = test::CompileJavaShared({{"AsmOpcodes.java", text.str()}}, {"-cp", kAsmJar});
    if (!build.ok) {
        error = build.error;
        return {};
    }
    // The class path needs the compiled program and the library.
    auto run = test::RunCommand(
        {*test::JdkTool("java"), "-cp", build.classes_dir.string() + ":" + kAsmJar, "AsmOpcodes"});
    if (run.exit_code != 0) {
        error = run.output;
        return {};
    }
    std::map<std::string, int> constants;
    // The program prints a name and a number per line, so reading pairs until the extraction fails
    // takes in the whole output.
    std::istringstream lines(run.output);
    std::string name;
    int value;
    while (lines >> name >> value) constants[name] = value;
    return constants;
}

TEST(OpcodeTable, MnemonicsHaveTheOpcodesThatAsmGivesThem) {
    VEL_REQUIRE_JDK();
    ASSERT_TRUE(std::filesystem::exists(kAsmJar)) << kAsmJar << " is missing: install libasm-java";
    std::string error;
    auto asm_constants = AsmConstants(error);
    ASSERT_FALSE(asm_constants.empty()) << error;
    std::set<int> compared;
    for (int op = 0; op < 256; ++op) {
        const auto& mnemonic = kOpcodeTable[op].mnemonic;
        // Mnemonics are plain ASCII, so narrowing each UTF-16 unit to a char loses nothing.
        std::string name(mnemonic.begin(), mnemonic.end());
        // The parameter is unsigned char because toupper is undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        auto found = asm_constants.find(name);
        // A mnemonic that ASM does not know is passed over here; the loop below turns that into a
        // failure, so a misspelt name cannot slip through.
        if (name.empty() || found == asm_constants.end()) continue;
        EXPECT_EQ(found->second, op) << name;
        compared.insert(op);
    }
    // ASM names every opcode up to jsr_w; invokedynamic's byte (0xBA) has the older instruction
    // set's name here, and breakpoint, impdep1 and impdep2 are reserved opcodes that ASM leaves out.
    for (int op = 0; op <= 0xC9; ++op) {
        if (op == 0xBA) continue;
        EXPECT_TRUE(compared.count(op)) << std::hex << op << " is not an ASM opcode";
    }
}

TEST(OpcodeTable, LocalTypesOnlyForLoadsStoresAndIinc) {
    for (int op = 0; op < 256; ++op) {
        // The ranges are the loads 0x15 to 0x2D and the stores 0x36 to 0x4E, each with its short
        // forms. The array loads begin right after, at 0x2E. ret also names a local, but has no
        // type here.
        bool uses_local = (op >= 0x15 && op <= 0x2D) || (op >= 0x36 && op <= 0x4E) || op == 0x84;
        EXPECT_EQ(kOpcodeTable[op].local_type != kLocalNone, uses_local) << std::hex << op;
    }
}

TEST(OpcodeTable, ReferenceNameIsTheMnemonicOutsideTheFamilies) {
    for (int op = 0; op < 256; ++op) {
        const OpcodeInfo& row = kOpcodeTable[op];
        if (!row.reference_name) continue;
        std::string name = row.reference_name;
        // Names such as "iload_<n>" stand for several mnemonics, so they cannot equal any single
        // one.
        if (name.find('<') != std::string::npos) continue;
        EXPECT_EQ(std::u16string(name.begin(), name.end()), row.mnemonic) << std::hex << op;
    }
}

// The constant pool of the class the disassembler reads: an entry of the kind each instruction
// wants, so that javap can comment every operand.
constexpr std::uint16_t kPoolInteger = 8, kPoolLong = 9, kPoolFieldref = 14, kPoolMethodref = 16,
                        kPoolInterfaceMethodref = 17, kPoolInvokeDynamic = 18, kPoolClass = 20, kPoolCount = 21;

// Entries are numbered from 1 in the order they are written, and the kPool constants and the name
// indexes in the class below depend on it. A Long takes two numbers, which is why "f" is 11 and
// not 10. After an insertion all later references and kPoolCount, the highest index plus one, have
// to be renumbered.
test::Bytes EveryKindPool() {
    test::Bytes b;
    b.utf8("T").u1(7).u2(1).utf8("java/lang/Object").u1(7).u2(3);               // 1-4
    b.utf8("m").utf8("()V").utf8("Code");                                       // 5-7
    b.u1(3).u4(5).u1(5).u4(0).u4(7);                                            // 8 Integer, 9-10 Long
    b.utf8("f").utf8("I").u1(12).u2(11).u2(12).u1(9).u2(2).u2(13);              // 11-14 Fieldref
    b.u1(12).u2(5).u2(6).u1(10).u2(2).u2(15).u1(11).u2(2).u2(15);               // 15-17 method refs
    b.u1(18).u2(0).u2(15).utf8("[[I").u1(7).u2(19);                             // 18 InvokeDynamic, 20 Class
    return b;
}

// The order of the tests matters: "ldc2_w" also starts with "ldc", and invokeinterface and
// invokedynamic also start with "invoke", so the exact names come before the prefixes. What is
// left, such as new, checkcast or multianewarray, takes a class.
std::uint16_t ConstantFor(std::u16string_view mnemonic) {
    if (mnemonic == u"ldc2_w") return kPoolLong;
    if (mnemonic.starts_with(u"get") || mnemonic.starts_with(u"put")) return kPoolFieldref;
    if (mnemonic == u"invokeinterface") return kPoolInterfaceMethodref;
    if (mnemonic == u"invokedynamic") return kPoolInvokeDynamic;
    if (mnemonic.starts_with(u"invoke")) return kPoolMethodref;
    if (mnemonic.starts_with(u"ldc")) return kPoolInteger;
    return kPoolClass;
}

// One instruction of the method: its bytes and the operand text javap gives an instruction with
// these operands ("#9", "-5", "7, -2", "int", a branch's absolute target).
struct Planted {
    // For a widened instruction this is 0xC4, the prefix, not the opcode behind it.
    std::uint8_t opcode;
    std::vector<std::uint8_t> bytes;
    // For a switch this is just "{", because javap lists the cases on lines of their own.
    std::string operands;
};

// The instruction at `offset` for a row of fixed length, its operands made from the row's operand
// kinds and padded with zeros (nop) to the row's length: a length or a kind that is wrong makes
// javap read other instructions or other operands.
Planted PlantFixed(std::uint8_t opcode, std::size_t offset) {
    const OpcodeInfo& row = OpcodeRow(opcode);
    test::Bytes b;
    b.u1(opcode);
    std::string text;
    auto join = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    const std::uint32_t kinds = row.operand_kinds;
    // The checks run in the order in which operands follow the opcode: constant before count,
    // local before increment. Reordering them would swap bytes in the instruction. Each value is
    // written as bytes and as the text javap should print, so 0xFB goes with "-5".
    if (kinds & kOperandSignedByte) b.u1(0xFB), join("-5");
    if (kinds & kOperandSignedShort) b.u2(static_cast<std::uint16_t>(-300)), join("-300");
    if (kinds & kOperandConstant8) b.u1(static_cast<std::uint8_t>(ConstantFor(row.mnemonic))), join("#" + std::to_string(ConstantFor(row.mnemonic)));
    if (kinds & kOperandConstant16) b.u2(ConstantFor(row.mnemonic)), join("#" + std::to_string(ConstantFor(row.mnemonic)));
    // A branch offset counts from the start of its own instruction. Three is the length of these
    // branches, so the target is the next instruction; at offset 40 javap prints 43.
    if (kinds & kOperandBranch16) b.u2(3), join(std::to_string(offset + 3));
    if (kinds & kOperandBranch32) b.u4(5), join(std::to_string(offset + 5));
    if (kinds & kOperandLocal8) b.u1(7), join("7");
    if (kinds & kOperandIncrement) b.u1(0xFE), join("-2");
    if (kinds & kOperandArrayType) b.u1(10), join("int");
    if (kinds & kOperandCount) {
        // The class constant is the two-dimensional "[[I", hence 2 dimensions. The interface
        // method is "()V" and takes only its receiver, hence 1.
        std::uint8_t count = row.mnemonic == u"multianewarray" ? 2 : 1;
        b.u1(count);
        // Bypasses `join` because javap puts two spaces before a count.
        text += ",  " + std::to_string(count);
    }
    while (b.size() < static_cast<std::size_t>(row.length)) b.u1(0);
    // If the kinds need more bytes than the row's length, nothing is cut off here; the caller's
    // size check reports the mismatch.
    return {opcode, b.v, text};
}

// The computed lengths: both switches at every alignment and wide before each kind it widens.
std::vector<Planted> PlantComputed(std::size_t& offset) {
    std::vector<Planted> planted;
    // Advances `offset` after each instruction. The next switch must be built only after this,
    // since its padding depends on where it starts.
    auto add = [&](std::uint8_t opcode, const test::Bytes& b, const std::string& text) {
        planted.push_back({opcode, b.v, text});
        offset += b.size();
    };
    for (int alignment = 0; alignment < 4; ++alignment) {
        // Works out the padding by counting instead of calling SwitchPadding, so an error there
        // cannot hide itself: at offset 5 it adds two zeros and the operands start at 8.
        auto padding = [&] {
            test::Bytes b;
            while ((offset + 1 + b.size()) % 4 != 0) b.u1(0);
            return b;
        };
        test::Bytes table;
        // Default 100, low -1, high 0, and therefore two targets. The negative low shows whether
        // the bounds are read as signed.
        table.u1(0xAA).raw(padding()).u4(100).u4(0xFFFFFFFF).u4(0).u4(7).u4(9);
        add(0xAA, table, "{");
        test::Bytes lookup;
        // Default 100 and two pairs, 1 to 7 and 1000 to 9, with the keys in ascending order as the
        // format requires. The targets need not be real instructions, because the class is
        // disassembled and not run.
        lookup.u1(0xAB).raw(padding()).u4(100).u4(2).u4(1).u4(7).u4(1000).u4(9);
        add(0xAB, lookup, "{");
        add(0x00, test::Bytes().u1(0x00), "");  // moves the next pair to the next alignment
    }
    // Index 300 does not fit into one byte, so a reader that ignored the prefix would print
    // another number. These eleven and iinc below are the twelve opcodes that can be widened.
    for (std::uint8_t widened : {0x15, 0x16, 0x17, 0x18, 0x19, 0x36, 0x37, 0x38, 0x39, 0x3A, 0xA9}) {
        add(0xC4, test::Bytes().u1(0xC4).u1(widened).u2(300), "300");
    }
    add(0xC4, test::Bytes().u1(0xC4).u1(0x84).u2(300).u2(static_cast<std::uint16_t>(-1000)), "300, -1000");
    return planted;
}

struct ListedByJavap {
    std::size_t offset;
    std::string mnemonic;
    std::string operands;
};

// Turns the text of `javap -c` into one entry per instruction. It does not look for the end of a
// method, so it fits a class with a single method like the one built here.
std::vector<ListedByJavap> JavapCode(const std::string& javap) {
    // Captures the offset, the mnemonic and the operands, and drops a trailing comment: "5:
    // getstatic #14 // Field f:I" gives 5, "getstatic" and "#14".
    static const std::regex instruction(R"(^\s+(\d+): (\S+)\s*(.*?)\s*(//.*)?$)");
    std::vector<ListedByJavap> listed;
    std::istringstream lines(javap);
    bool in_code = false, in_switch = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "    Code:") in_code = true;
        // The lines of a switch's cases and default, up to its closing brace.
        if (in_switch) {
            // A case line such as "1: 107" has the same shape as an instruction and would be
            // listed as one if these lines were not skipped.
            in_switch = line.find('}') == std::string::npos;
            continue;
        }
        std::smatch m;
        if (!in_code || !std::regex_match(line, m, instruction)) continue;
        listed.push_back({std::stoul(m[1]), m[2], m[3]});
        in_switch = listed.back().operands.starts_with("{");
    }
    return listed;
}

TEST(OpcodeTable, LengthsAndOperandKindsAreHowJavapDecodesEveryOpcode) {
    VEL_REQUIRE_JDK();
    std::vector<Planted> planted;
    std::size_t offset = 0;
    for (int op = 0; op < 256; ++op) {
        const OpcodeInfo& row = kOpcodeTable[op];
        // Opcodes with a computed length are planted by PlantComputed, which continues at the
        // offset this loop reaches.
        if (row.length == kLengthUndefined || row.length == kLengthComputed) continue;
        planted.push_back(PlantFixed(static_cast<std::uint8_t>(op), offset));
        ASSERT_EQ(planted.back().bytes.size(), static_cast<std::size_t>(row.length)) << std::hex << op;
        offset += planted.back().bytes.size();
    }
    for (auto& p : PlantComputed(offset)) planted.push_back(std::move(p));

    test::Bytes code;
    for (const auto& p : planted) code.raw(p.bytes);
    test::Bytes body;
    // The Code attribute: stack 10, 400 locals so that index 300 is in range, the code with its
    // length, then no exception handlers and no attributes.
    body.u2(10).u2(400).u4(static_cast<std::uint32_t>(code.size())).raw(code).u2(0).u2(0);
    test::Bytes klass = test::ClassHeader(kPoolCount);
    klass.raw(EveryKindPool()).raw(test::ClassBody({}, 2, 4)).u2(0).u2(1);
    // One public static method with name 5 ("m"), descriptor 6 ("()V") and one attribute whose
    // name is entry 7 ("Code"), followed by no class attributes.
    klass.u2(0x0009).u2(5).u2(6).u2(1).attribute(7, body).u2(0);
    test::TempDir temp;
    auto path = temp.path() / "T.class";
    test::WriteBytes(path, klass.v);
    auto javap = test::RunCommand({*test::JdkTool("javap"), "-c", path.string()});
    ASSERT_EQ(javap.exit_code, 0) << javap.output;

    // Our decoding of the same bytes, for the computed lengths.
    auto listed = JavapCode(javap.output);
    // The lists are compared by index below, so they need the same size. One wrong length shifts
    // all that follows and usually shows here first.
    ASSERT_EQ(listed.size(), planted.size()) << javap.output;
    std::size_t at = 0;
    std::set<int> opcodes;
    for (std::size_t i = 0; i < planted.size(); ++i) {
        const Planted& p = planted[i];
        const OpcodeInfo& row = OpcodeRow(p.opcode);
        // Decodes from the whole code at the running offset, not from the planted bytes alone,
        // because switch padding depends on the position.
        auto decoded = DecodeInstruction(code.v, at);
        ASSERT_TRUE(decoded) << std::hex << int{p.opcode} << " at " << std::dec << at;
        ASSERT_EQ(decoded->bytes.size(), p.bytes.size()) << std::hex << int{p.opcode};
        // For a widened instruction the decoded row is that of the inner opcode, while `row` above
        // is that of wide.
        std::string mnemonic(decoded->row->mnemonic.begin(), decoded->row->mnemonic.end());
        SCOPED_TRACE(mnemonic + " at " + std::to_string(at));
        EXPECT_EQ(listed[i].offset, at);
        // javap names the reserved opcodes (breakpoint, impdep1, impdep2) "bytecode N".
        if (listed[i].mnemonic != "bytecode") {
            // javap writes a widened iload as "iload_w".
            EXPECT_EQ(listed[i].mnemonic, mnemonic + (decoded->wide ? "_w" : ""));
        } else {
            // For a reserved opcode the number follows as the operand: breakpoint is "bytecode
            // 202".
            EXPECT_EQ(listed[i].operands, std::to_string(p.opcode));
        }
        std::string operands = listed[i].operands;
        // javap shows the two zero bytes as a second operand, "#18,  0", which the planted text
        // does not contain.
        if (row.mnemonic == u"invokedynamic") operands = operands.substr(0, operands.rfind(",  0"));  // its zero bytes
        if (listed[i].mnemonic != "bytecode") {
            if (p.operands == "{") {
                EXPECT_EQ(operands.rfind("{", 0), 0u);
            } else {
                EXPECT_EQ(operands, p.operands);
            }
        }
        opcodes.insert(p.opcode);
        at += p.bytes.size();
    }
    // Closes the gap left by comparing only what was planted: each defined opcode, the computed
    // ones included, must have been seen.
    for (int op = 0; op < 256; ++op) {
        if (kOpcodeTable[op].length != kLengthUndefined) {
            EXPECT_TRUE(opcodes.count(op)) << std::hex << op;
        }
    }
}

}  // namespace
}  // namespace vel
