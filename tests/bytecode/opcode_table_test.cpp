// The opcode table's columns, checked against the instruction set's own rules rather than row by
// row, and its mnemonics against the opcode constants of the ASM library (Debian's libasm-java),
// read by a small Java program at test time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "bytecode/opcode_table.h"
#include "java_build.h"

namespace vel {
namespace {

bool Defined(int opcode) { return opcode <= 0xCA || opcode >= 0xFE; }

TEST(OpcodeTable, InstructionIdsAreTheOpcodeOrTheirSpecialValue) {
    for (int op = 0; op < 256; ++op) {
        int expected = op <= 0xCA ? op : op == 0xFE ? kIdImpdep1 : op == 0xFF ? kIdImpdep2 : kNoInstruction;
        EXPECT_EQ(kOpcodeTable[op].instruction_id, expected) << std::hex << op;
    }
}

TEST(OpcodeTable, UndefinedBytesHaveNoNameAndLengthMinusTwo) {
    for (int op = 0; op < 256; ++op) {
        const OpcodeInfo& row = kOpcodeTable[op];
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
    EXPECT_EQ(seen.size(), 0xCBu + 2);
}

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

constexpr const char* kAsmJar = "/usr/share/java/asm.jar";

// ASM's opcode constants by name ("ILOAD_0" -> 26), with everything else the classes hold.
std::map<std::string, int> AsmConstants(std::string& error) {
    std::ifstream source(std::string(VELLMORA_SOURCE_DIR) + "/tests/bytecode/AsmOpcodes.java");
    std::stringstream text;
    text << source.rdbuf();
    auto build = test::CompileJavaShared({{"AsmOpcodes.java", text.str()}}, {"-cp", kAsmJar});
    if (!build.ok) {
        error = build.error;
        return {};
    }
    auto run = test::RunCommand(
        {*test::JdkTool("java"), "-cp", build.classes_dir.string() + ":" + kAsmJar, "AsmOpcodes"});
    if (run.exit_code != 0) {
        error = run.output;
        return {};
    }
    std::map<std::string, int> constants;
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
        std::string name(mnemonic.begin(), mnemonic.end());
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
        auto found = asm_constants.find(name);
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
        bool uses_local = (op >= 0x15 && op <= 0x2D) || (op >= 0x36 && op <= 0x4E) || op == 0x84;
        EXPECT_EQ(kOpcodeTable[op].local_type != kLocalNone, uses_local) << std::hex << op;
    }
}

TEST(OpcodeTable, ReferenceNameIsTheMnemonicOutsideTheFamilies) {
    for (int op = 0; op < 256; ++op) {
        const OpcodeInfo& row = kOpcodeTable[op];
        if (!row.reference_name) continue;
        std::string name = row.reference_name;
        if (name.find('<') != std::string::npos) continue;
        EXPECT_EQ(std::u16string(name.begin(), name.end()), row.mnemonic) << std::hex << op;
    }
}

}  // namespace
}  // namespace vel
