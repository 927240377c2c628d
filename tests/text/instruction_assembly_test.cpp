/*
 * Checks that typed instruction text assembles into the right bytecode, comparing it with literal
 * bytes, with error messages and with the listing that InstructionText produces. In the table
 * tests each case gets a fresh pool, and the bytes, the error and the growth of the pool are
 * compared after AssembleInstructions has read the text. The rule behind them is that a text adds
 * only constants the pool lacks, and none when it fails. The last part starts from compiled
 * classes: it lists their methods, assembles the listing and expects the same bytes and an
 * unchanged pool.
 */
#include "text/instruction_assembly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/text_convert.h"
#include "bytecode/instruction.h"
#include "java_build.h"
#include "model/class_file.h"
#include "model/code_attribute.h"
#include "model/field_info.h"
#include "text/constant_text.h"
#include "text/instruction_text.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A pool with only its unused slot 0, as a class without constants would have it.
ConstantPool EmptyPool() {
    ConstantPool pool;
    // Class files number constants from 1. Without this slot the first constant added would get
    // index 0, which names nothing.
    pool.emplace_back();
    return pool;
}

// offset is where the first line stands in the method. Branches are stored relative to their own
// instruction, so pos.00000039 at 0x10 becomes 0x29 and pos.00000002 at 7 becomes -5. Switch
// padding depends on it too: a tableswitch at 1 takes two zero bytes to bring its default to 4.
struct BytesCase {
    const char* name;
    std::u16string text;
    std::size_t offset;
    Bytes bytes;
};

// Instructions without constants: what the text gives, encoded at the offset.
const BytesCase kBytesCases[] = {
    {"no operand", u"nop", 0, {0x00}},
    {"listing padding", u"iconst_5    ", 0, {0x08}},
    {"bipush", u"bipush              -128", 0, {0x10, 0x80}},
    {"sipush", u"sipush 300", 0, {0x11, 0x01, 0x2C}},
    {"local as listed", u"iload               local.0A", 0, {0x15, 0x0A}},
    {"local in decimal", u"iload 3", 0, {0x15, 0x03}},
    {"local past 255 widens", u"astore 300", 0, {0xC4, 0x3A, 0x01, 0x2C}},
    {"wide as listed", u"wide iload          local.0003", 0, {0xC4, 0x15, 0x00, 0x03}},
    {"iinc as listed", u"iinc                local.01, -1", 0, {0x84, 0x01, 0xFF}},
    {"iinc typed", u"iinc local.1 -1", 0, {0x84, 0x01, 0xFF}},
    {"iinc big increment widens", u"iinc 1, 200", 0, {0xC4, 0x84, 0x00, 0x01, 0x00, 0xC8}},
    {"newarray", u"newarray            atype:int", 0, {0xBC, 0x0A}},
    {"forward branch", u"goto pos.00000039", 0x10, {0xA7, 0x00, 0x29}},
    {"backward branch", u"ifeq pos.00000000", 0x10, {0x99, 0xFF, 0xF0}},
    {"far goto becomes goto_w", u"goto pos.00010000", 0, {0xC8, 0x00, 0x01, 0x00, 0x00}},
    {"goto_w", u"goto_w pos.00000002", 7, {0xC8, 0xFF, 0xFF, 0xFF, 0xFB}},
    {"later lines count from where they stand", u"nop\n\n  iconst_0\ngoto pos.00000000", 4, {0x00, 0x03, 0xA7, 0xFF, 0xFA}},
    {"tableswitch padded from its place",
     u"tableswitch         l: 1, h: 2, def: pos.00000020, pos.(00000018, 0000001C)",
     1,
     {0xAA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x17,
      0x00, 0x00, 0x00, 0x1B}},
    {"lookupswitch", u"lookupswitch        def: pos.00000010, (key:pos).(-1:00000008, 7:0000000C)", 0,
     {0xAB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00,
      0x08, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x0C}},
    {"empty lookupswitch", u"lookupswitch def: pos.00000000, (key:pos).()", 3,
     {0xAB, 0xFF, 0xFF, 0xFF, 0xFD, 0x00, 0x00, 0x00, 0x00}},
    {"raw constant index", u"ldc_w cp.0102", 0, {0x13, 0x01, 0x02}},
};

// Operands that don't fit choose a longer form: local 300 and increment 200 bring a wide prefix,
// and a goto across 0x10000 bytes becomes goto_w. A bare local number is decimal, while digits
// after local. are hexadecimal. Later lines move the offset on: with nop at 4 and iconst_0 at 5
// the goto stands at 6, so its way back to 0 is -6, FFFA.
TEST(AssembleInstructions, GivesTheBytesOfEachForm) {
    for (const BytesCase& c : kBytesCases) {
        SCOPED_TRACE(c.name);
        ConstantPool pool = EmptyPool();
        AssembledInstructions result = AssembleInstructions(c.text, c.offset, pool, nullptr);
        EXPECT_TRUE(result.ok()) << Utf16ToUtf8(result.error).value_or("");
        EXPECT_EQ(result.bytes, c.bytes);
        // Size 1 is the unused slot alone. Even cp.0102 adds nothing: the index is written as
        // typed, though this pool has no such entry.
        EXPECT_EQ(pool.size(), 1u);
    }
}

struct ErrorCase {
    std::u16string text;
    std::u16string error;
};

// Messages are compared whole, so a new wording has to be entered here too. ifeq has no long form,
// which is why a target out of its reach is an error where goto would grow. The tableswitch from 1
// to 3 needs 3 - 1 + 1 = 3 targets and has one.
const ErrorCase kErrorCases[] = {
    {u"iloda", u"line 1: unknown mnemonic 'iloda'"},
    {u"nop\n\niloda 1", u"line 3: unknown mnemonic 'iloda'"},
    {u"nop 1", u"line 1: 'nop' takes no operand"},
    {u"bipush", u"line 1: 'bipush' needs an operand"},
    {u"bipush 128", u"line 1: 'bipush' takes a number from -128 to 127, not '128'"},
    {u"wide nop", u"line 1: wide cannot precede 'nop'"},
    {u"ifeq pos.00010000", u"line 1: 'ifeq' cannot reach pos.00010000: a conditional branch reaches 32,767 bytes either way"},
    {u"goto 12", u"line 1: a branch target is written pos. and its offset in hexadecimal (pos.00000039), not '12'"},
    {u"tableswitch l: 1, h: 3, def: pos.00000000, pos.(00000000)", u"line 1: a tableswitch from l to h needs h - l + 1 targets"},
    {u"lookupswitch def: pos.00000000, (key:pos).(5:00000000, 1:00000000)",
     u"line 1: the keys of a lookupswitch must be in increasing order"},
    {u"newarray string", u"line 1: 'newarray' takes a primitive type (int, atype:int), not 'string'"},
    {u"ldc2_w \"text\"", u"line 1: 'ldc2_w' takes a long or double (7L, 1.5), not '\"text\"'"},
    {u"invokevirtual println", u"line 1: 'invokevirtual' takes a method: java/io/PrintStream.println(Ljava/lang/String;)V, not 'println'"},
    {u"invokedynamic java.lang.String concat(int) [bootstrap 0]",
     u"line 1: 'invokedynamic' can name only a call site the constant pool already has (its text as the listing shows "
     u"it, or cp. and its index)"},
};

TEST(AssembleInstructions, SaysWhatIsWrongAndWhereAndAddsNothing) {
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text).value());
        ConstantPool pool = EmptyPool();
        // The first line adds constants that the error must take back.
        AssembledInstructions result = AssembleInstructions(u"ldc \"kept?\"\n" + c.text, 0, pool, nullptr);
        EXPECT_FALSE(result.ok());
        std::u16string expected = c.error;
        // Position 5 is the digit after "line ", so '1' becomes '2' and '3' becomes '4'. This
        // works only for a single digit below 9.
        expected[5] = static_cast<char16_t>(expected[5] + 1);  // one line more before it
        EXPECT_EQ(Utf16ToUtf8(result.error).value(), Utf16ToUtf8(expected).value());
        EXPECT_TRUE(result.bytes.empty());
        // The string on the first line needs a Utf8 and a String entry. Both must be gone again,
        // although that line was correct.
        EXPECT_EQ(pool.size(), 1u);
    }
}

// opcode is the first byte expected, which may differ from the mnemonic typed: ldc 7L gives 0x14,
// ldc2_w, since ldc can't load a constant of two slots. An opcode of 0 marks a text that must be
// refused; it is free for this because nop, the real 0, names no constant.
struct ConstantCase {
    std::u16string text;
    std::u16string listed;  // the operand as the listing shows the constant that the text named
    std::uint8_t opcode;
};

// Typed forms that add their constant; the listing's form of the same constant then finds it.
const ConstantCase kConstantCases[] = {
    {u"ldc \"text\"", u"\"text\"", 0x12},
    {u"ldc \"tab\\there\"", u"\"tab\\there\"", 0x12},
    {u"ldc 5", u"5", 0x12},
    {u"ldc 1.5f", u"1.5", 0x12},
    {u"ldc 1.5", u"1.5", 0x12},
    {u"ldc2_w 7L", u"7", 0x14},
    {u"ldc 7L", u"7", 0x14},
    {u"ldc2_w 2.5", u"2.5", 0x14},
    {u"ldc java/lang/String", u"java.lang.String", 0x12},
    {u"ldc (I)V", u"(I)V", 0x12},
    {u"new java/lang/StringBuilder", u"java.lang.StringBuilder", 0xBB},
    {u"anewarray java.lang.String[]", u"java.lang.String[]", 0xBD},
    {u"getstatic java/lang/System.out Ljava/io/PrintStream;", u"java.io.PrintStream java.lang.System.out", 0xB2},
    {u"putfield p/A.values [[J", u"long[][] p.A.values", 0xB5},
    {u"invokevirtual java/io/PrintStream.println(Ljava/lang/String;)V",
     u"void java.io.PrintStream.println(java.lang.String)", 0xB6},
    {u"invokestatic java.lang.Math max(II)I", u"", 0},  // neither form: refused
    {u"invokespecial java/lang/Object.<init>()V", u"void java.lang.Object.<init>()", 0xB7},
    {u"invokestatic p/A.m(I[Ljava/lang/String;J)[I", u"int[] p.A.m(int, java.lang.String[], long)", 0xB8},
};

TEST(AssembleInstructions, AddsWhatTheTypedFormNamesAndTheListedFormFindsIt) {
    for (const ConstantCase& c : kConstantCases) {
        SCOPED_TRACE(Utf16ToUtf8(c.text).value());
        ConstantPool pool = EmptyPool();
        AssembledInstructions typed = AssembleInstructions(c.text, 0, pool, nullptr);
        if (c.opcode == 0) {
            EXPECT_FALSE(typed.ok());
            continue;
        }
        ASSERT_TRUE(typed.ok()) << Utf16ToUtf8(typed.error).value();
        // bytes[0] below would read outside an empty vector, so this has to stop the test and not
        // just record a failure.
        ASSERT_FALSE(typed.bytes.empty());
        EXPECT_EQ(typed.bytes[0], c.opcode);
        EXPECT_GT(typed.constants_added, 0u);
        // Listed with the pool that the text has just extended. The operand then shows the
        // constant's value and not its bare index.
        auto text = InstructionText(typed.bytes, 0, &pool);
        ASSERT_TRUE(text);
        std::u16string operand = text->substr(kOperandColumn);
        operand.erase(operand.find_last_not_of(u' ') + 1);  // an array class's text ends in a blank
        EXPECT_EQ(Utf16ToUtf8(operand).value(), Utf16ToUtf8(c.listed).value());

        // The listing's own line names the same constant and adds nothing.
        const std::size_t size = pool.size();
        AssembledInstructions listed = AssembleInstructions(*text, 0, pool, nullptr);
        ASSERT_TRUE(listed.ok()) << Utf16ToUtf8(listed.error).value();
        EXPECT_EQ(listed.bytes, typed.bytes);
        // Equal bytes show that the same index was found, and zero added shows that no twin was
        // put beside it: java.lang.String in the listing has to match the entry stored as
        // java/lang/String.
        EXPECT_EQ(listed.constants_added, 0u);
        EXPECT_EQ(pool.size(), size);
    }
}

TEST(AssembleInstructions, TwoLinesShareTheConstantsTheyAdd) {
    ConstantPool pool = EmptyPool();
    // new puts the name at 1 and the Class at 2, and checkcast reuses them while the same text is
    // still being read, so index 0002 stands in both instructions.
    AssembledInstructions result = AssembleInstructions(u"new java/lang/StringBuilder\ncheckcast java/lang/StringBuilder",
                                                        0, pool, nullptr);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.constants_added, 2u);  // the name and the Class
    EXPECT_EQ(result.bytes, (Bytes{0xBB, 0x00, 0x02, 0xC0, 0x00, 0x02}));
}

TEST(AssembleInstructions, CountsInterfaceArgumentsAndChecksAGivenCount) {
    ConstantPool pool = EmptyPool();
    // The count isn't typed here, so it comes from the descriptor. The receiver takes 1, a long 2,
    // an int or a reference 1, and an array is one reference whatever its elements: (J[DI)V gives
    // 1 + 2 + 1 + 1 = 5.
    AssembledInstructions result =
        AssembleInstructions(u"invokeinterface java/util/Map.put(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;\n"
                             u"invokeinterface p/I.m(J[DI)V",
                             0, pool, nullptr);
    ASSERT_TRUE(result.ok()) << Utf16ToUtf8(result.error).value();
    // Each instruction has five bytes: the opcode, two for the index, the count and a zero. The
    // second starts at 5, so its count is byte 8.
    ASSERT_EQ(result.bytes.size(), 10u);
    EXPECT_EQ(result.bytes[3], 3);  // the receiver and two references
    EXPECT_EQ(result.bytes[4], 0);
    EXPECT_EQ(result.bytes[8], 5);  // the receiver, a long, an array, an int
}

TEST(AssembleInstructions, ChoosesLdcWPastIndex255) {
    ConstantPool pool = EmptyPool();
    // The fillers take slots 1 to 300 and none equals the string typed below, so the new String
    // lands at 302, 0x012E. The single index byte of ldc ends at 255.
    for (int i = 0; i < 300; ++i) pool.push_back(std::make_unique<CONSTANT_Utf8_info>(u"filler" + Utf8ToUtf16(std::to_string(i)), nullptr));
    AssembledInstructions result = AssembleInstructions(u"ldc \"new\"", 0, pool, nullptr);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.bytes, (Bytes{0x13, 0x01, 0x2E}));  // the Utf8 at 301, the String at 302
}

// New constants are mentioned only when there are some, and one of a thing is written in the
// singular. Empty text gives a hint and no error, while an error takes the place of all counts.
TEST(AssemblyStatusText, SaysWhatTheTextComesToOrWhatIsWrong) {
    const struct {
        std::u16string text;
        std::u16string status;
    } cases[] = {
        {u"", u"Type one instruction a line, as the listing shows them."},
        {u"nop", u"1 instruction, 1 byte"},
        {u"ldc \"a\"\nnop", u"2 instructions, 3 bytes, 2 new constants"},
        {u"new java/lang/Object", u"1 instruction, 3 bytes, 2 new constants"},
        {u"nop\nbad", u"line 2: unknown mnemonic 'bad'"},
    };
    for (const auto& c : cases) {
        // A constant left by an earlier case would lower the count of new ones, so each case
        // starts with its own pool.
        ConstantPool pool = EmptyPool();
        EXPECT_EQ(Utf16ToUtf8(AssemblyStatusText(AssembleInstructions(c.text, 0, pool, nullptr))).value(),
                  Utf16ToUtf8(c.status).value());
    }
}

// Every instruction of every method, as the listing shows it, reads back into the same bytes
// with the class's own pool, which gains nothing. The whole method is read at offset 0 in one
// text, so that each line stands where its instruction stood: branches and switch padding come
// out as they were.
void ExpectListingReadsBack(const fs::path& path, std::size_t& instructions) {
    SCOPED_TRACE(path.string());
    CClassFile klass(nullptr);
    // ASSERT in a helper returns from the helper alone, so the caller goes on with the next class
    // after a failure.
    ASSERT_TRUE(klass.Load(path.u16string()));
    // One pool serves both the listing and the reading back, so a constant that the assembler
    // added would show in the size at the end.
    ConstantPool& pool = klass.Pool();
    const std::size_t pool_size = pool.size();
    for (const auto& method : klass.Methods()) {
        const CAttrCode* code = FindCodeAttribute(*method);
        if (!code) continue;
        std::u16string text;
        const std::vector<std::uint8_t>& bytes = code->Code();
        // The loop has no step of its own: position moves by the length of the decoded
        // instruction, so a wide form or a switch with its padding is passed as one. The ASSERT on
        // the decoding must come before instruction is used.
        for (std::size_t position = 0; position < bytes.size();) {
            auto instruction = DecodeInstruction(bytes, position);
            ASSERT_TRUE(instruction);
            AppendInstructionText(text, *instruction, &pool);
            text += u'\n';
            position += instruction->bytes.size();
            ++instructions;
        }
        AssembledInstructions result = AssembleInstructions(text, 0, pool, nullptr);
        ASSERT_TRUE(result.ok()) << Utf16ToUtf8(result.error).value();
        // This asks for more than equal mnemonics: every listed constant must lead back to the
        // very index the method used, and no short form may turn into a long one or the other way
        // round.
        ASSERT_EQ(result.bytes, bytes) << Utf16ToUtf8(text).value();
    }
    EXPECT_EQ(pool.size(), pool_size);
}

// Code that uses every kind of operand: switches at each alignment, wide locals and increments,
// ldc_w past 255 constants, long and double constants, interface calls, invokedynamic, arrays.
std::string KitchenSinkSource() {
    // The methods are chosen for their operands: sw has the dense cases 1 to 3, which suit a
    // tableswitch, look has -100 and 5000, which suit a lookupswitch, and the lambda in call
    // brings an invokedynamic. Removing a method can take a form out of the round trip.
    std::string source =
        "import java.util.*;\n"
        "public class Sink {\n"
        "  interface Shape { double area(long scale, int n); }\n"
        "  static int sw(int n) { switch (n) { case 1: return 10; case 2: return 20; case 3: return 5; default: return 0; } }\n"
        "  static int look(int n) { switch (n) { case -100: return 1; case 5000: return 2; default: return 3; } }\n"
        "  static String str(String s) { switch (s) { case \"a\": return \"x\"; case \"b\": return \"y\"; default: return s + n; } }\n"
        "  static int n = 7;\n"
        "  static long big() { long l = 123456789012L; double d = 2.5e300; float f = 1.5f; return l + (long) d + (long) f; }\n"
        "  static Object arrays() { int[][] a = new int[3][4]; String[] s = new String[2]; Object o = s; return o instanceof String[] ? (String[]) o : a; }\n"
        "  static double call(Shape s, List<Integer> l) { l.add(5); Runnable r = () -> System.out.println(l); r.run(); return s.area(3L, 4); }\n"
        "  static synchronized int guarded(Object o) { synchronized (o) { try { return o.hashCode(); } catch (RuntimeException e) { return -1; } } }\n"
        "  static int wide() {\n";
    // The method is static without parameters, so v0 to v259 fill slots 0 to 259 and the last four
    // lie past 255, where loads and stores need wide. The increments below, 1000 and 300, are too
    // large for the signed byte of a plain iinc.
    for (int i = 0; i < 260; ++i) source += "    int v" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
    source += "    v259 += 1000; v3 += 300;\n    return v259 + v3;\n  }\n  static String many() {\n    String s = \"\";\n";
    // 300 different strings push the pool past index 255, so that those loaded by an instruction
    // of their own come to need ldc_w.
    for (int i = 0; i < 300; ++i) source += "    s += \"c" + std::to_string(i) + "\";\n";
    source += "    return s;\n  }\n}\n";
    return source;
}

TEST(AssembleInstructionsRoundTrip, EveryListedInstructionOfRealClassesReadsBack) {
    VEL_REQUIRE_JDK();
    std::vector<fs::path> classes;
    // javac joins strings through StringBuilder for release 8 and through invokedynamic for 17, so
    // one source gives two different sets of instructions.
    for (const char* release : {"8", "17"}) {
        test::JavaBuild build = test::CompileJavaShared({{"Sink.java", KitchenSinkSource()}}, {"--release", release});
        ASSERT_TRUE(build.ok) << build.error;
        classes.insert(classes.end(), build.classes.begin(), build.classes.end());
    }
    test::TempDir jdk;
    test::JdkExtract extract = test::ExtractJdkClasses(
        jdk.path(), "regex:/java.base/java/(lang/(String|Character|Integer|Long|Math|Thread|Class|StringBuilder)|"
                    "util/(HashMap|ArrayList|Formatter|regex/Pattern|concurrent/ConcurrentHashMap))\\.class");
    ASSERT_TRUE(extract.error.empty() && extract.skip_reason.empty()) << extract.error << extract.skip_reason;
    for (const auto& entry : fs::recursive_directory_iterator(jdk.path())) {
        if (entry.path().extension() == ".class") classes.push_back(entry.path());
    }
    // The pattern names 13 JDK classes, and each release adds at least Sink and its nested Shape.
    // That makes 17, one more than asked for.
    ASSERT_GE(classes.size(), 16u);
    std::size_t instructions = 0;
    for (const fs::path& path : classes) ExpectListingReadsBack(path, instructions);
    // A floor on the total: if hardly any method had been read, the checks in the helper would
    // hold without having tested much.
    EXPECT_GT(instructions, 30000u);
}

}  // namespace
}  // namespace vel
