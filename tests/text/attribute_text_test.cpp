// Attribute lines of every kind, and the mismatch and missing-name cases.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "model/attribute_types.h"
#include "pool_builder.h"
#include "text/attribute_text.h"

namespace vel {
namespace {

using Lines = std::vector<std::u16string>;

// Fixture for the tests that pair a name with a chosen body, including pairs that do not belong
// together. One pool serves the name, the body and the text made from them.
class AttributeTextTest : public testing::Test {
protected:
    // An attribute named `name` (a new Utf8 entry) with `body`.
    Lines LinesOf(std::u16string_view name, std::unique_ptr<CDynamicStruct> body) {
        // The attribute takes ownership of the body and lives only for this call, so a test needs
        // a new body for each call.
        attribute_info attribute(nullptr, &pool(), b_.Utf8(name), std::move(body));
        return AttributeLines(attribute, pool());
    }
    // Bodies made in a test must be given this pool, since their indexes are looked up in the one
    // passed to AttributeLines.
    ConstantPool& pool() { return b_.pool(); }

    // gtest builds a new fixture for each test, so entries added by one test never shift the
    // indexes of another.
    test::PoolBuilder b_;
};

// One attribute of a kind with a body of its own: the body, made with the entries it needs, and
// the lines it shows.
struct KindCase {
    // Also becomes the last part of the test's name, so it must be unique within the suite and use
    // only letters, digits and underscores.
    const char* label;
    std::u16string_view name;
    // A function and not a finished body, because the parameter values are built before the test
    // has its pool. Running it inside the test appends the entries and gives the body their real
    // indexes.
    std::function<std::unique_ptr<CDynamicStruct>(test::PoolBuilder&)> body;
    Lines lines;
};

// Keeps failure output to the label; the name and lines are UTF-16 and the body is a function,
// none of which print usefully by themselves.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.label; }

class AttributeKinds : public testing::TestWithParam<KindCase> {};

// The builder is declared first and so destroyed last, which keeps the pool alive for the body and
// the attribute that point to it. The body's entries go in before the attribute's name.
TEST_P(AttributeKinds, ShowTheirLines) {
    test::PoolBuilder b;
    auto body = GetParam().body(b);
    attribute_info attribute(nullptr, &b.pool(), b.Utf8(GetParam().name), std::move(body));
    EXPECT_EQ(AttributeLines(attribute, b.pool()), GetParam().lines);
}

// A body holding one u2 index that `entry` appends.
std::function<std::unique_ptr<CDynamicStruct>(test::PoolBuilder&)> U16Body(
    std::function<std::uint16_t(test::PoolBuilder&)> entry) {
    // The inner function is captured by value, since the parameter is gone by the time the test
    // runs the returned one. A plain 0 or 999 from it becomes a u2 index without adding an entry.
    return [entry](test::PoolBuilder& b) { return std::make_unique<CAttrU16>(nullptr, entry(b)); };
}

// Seven bytes that mix good and bad code: getstatic at 0 to 2, an undefined byte at 3, a wide at 4
// that cannot apply to the nop at 5, and a bipush at 6 without its operand. The line offsets
// expected by two tests depend on this layout.
std::unique_ptr<CDynamicStruct> CodeBody(test::PoolBuilder& b) {
    auto out = b.Ref(kTagFieldref, u"java/lang/System", u"out", u"Ljava/io/PrintStream;");
    auto code = std::make_unique<CAttrCode>(nullptr, &b.pool());
    code->SetMaxStack(2);
    code->SetMaxLocals(1);
    // The index is written with a high byte of 0, so it must stay below 256. The few entries added
    // before it keep it there.
    code->Code() = {0xB2, 0x00, static_cast<std::uint8_t>(out),  // getstatic
                    0xE0,                                         // undefined
                    0xC4, 0x00,                                   // wide nop
                    0x10};                                        // bipush cut off
    // One entry is enough to make exception_table_length 1; the expected lines show the table's
    // count and not its rows.
    code->Exceptions().push_back(std::make_unique<exception_entry>(nullptr, &b.pool(), 0, 3, 3, 0));
    return code;
}

// Three entries: a complete one, one with its optional parts set to 0, and one with wrong indexes.
// The blank line that closes each entry is part of the expected text.
std::unique_ptr<CDynamicStruct> InnerClassesBody(test::PoolBuilder& b) {
    auto inner = b.Class(u"p/A$B");
    auto outer = b.Class(u"p/A");
    auto name = b.Utf8(u"B");
    auto body = std::make_unique<CAttrInnerClasses>(nullptr, &b.pool());
    // 0x0019 is 0x0001 + 0x0008 + 0x0010, shown as public static final.
    body->items().push_back(std::make_unique<inner_class>(nullptr, &b.pool(), inner, outer, name, 0x0019));
    // Index 0 is shown as NULL for the outer class and the name, not as an error. Flags of 0 leave
    // nothing after the colon and its space.
    body->items().push_back(std::make_unique<inner_class>(nullptr, &b.pool(), inner, 0, 0, 0));
    // 4000 lies outside the pool and gives ##ERROR##. The Utf8 and Class indexes are swapped on
    // purpose: each field still shows the text its entry leads to, B and p/A$B. 0x0040 comes out
    // as volatile.
    body->items().push_back(std::make_unique<inner_class>(nullptr, &b.pool(), 4000, name, inner, 0x0040));
    return body;
}

// The single-index kinds show #VEL#: error both for index 0 and for 999, which is outside the
// pool. A Code text opens with five count lines and an empty line, so its first instruction is the
// seventh line. The function at the end turns each label into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Bodies, AttributeKinds,
    testing::Values(
        KindCase{"constant_value", u"ConstantValue", U16Body([](auto& b) { return b.Integer(5); }),
                 {u"CONSTANT_Integer : 5 (00000005)"}},
        KindCase{"constant_value_outside_the_pool", u"ConstantValue", U16Body([](auto&) { return 999; }),
                 {u"#VEL#: error"}},
        KindCase{"source_file", u"SourceFile", U16Body([](auto& b) { return b.Utf8(u"Foo.java"); }), {u"Foo.java"}},
        KindCase{"source_file_index_0", u"SourceFile", U16Body([](auto&) { return 0; }), {u"#VEL#: error"}},
        // A NameAndType has a row text, shown here without kind.
        KindCase{"source_file_of_a_name_and_type", u"SourceFile",
                 U16Body([](auto& b) { return b.NameAndType(u"x", u"I"); }), {u"name: x, descriptor: I"}},
        KindCase{"signature", u"Signature",
                 U16Body([](auto& b) { return b.Utf8(u"Ljava/util/List<Ljava/lang/String;>;"); }),
                 {u"Ljava/util/List<Ljava/lang/String;>;"}},
        KindCase{"code",
                 u"Code",
                 CodeBody,
                 {u"max_stack: 2", u"max_locals: 1", u"code_length: 7", u"attributes_count: 0",
                  u"exception_table_length: 1", u"",
                  u"00000000 : getstatic           java.io.PrintStream java.lang.System.out",
                  u"00000003 : #UNKNOWN OPCODE#", u"00000004 : #UNKNOWN OPCODE#", u"00000005 : nop",
                  u"00000006 : error"}},
        // A tableswitch whose header runs past the end: unknown, then its remaining bytes one by one.
        KindCase{"code_walk_skips_a_byte_only_when_the_length_is_unknown",
                 u"Code",
                 [](test::PoolBuilder& b) {
                     // The stack and locals limits are left unset, which is why the expected text
                     // shows 0 for both.
                     auto code = std::make_unique<CAttrCode>(nullptr, &b.pool());
                     // After the opcode at 0, a tableswitch pads to offset 4 before its first
                     // operand, so three bytes cannot hold its header. The walk moves on by one
                     // byte, and the two zeros then decode as nop.
                     code->Code() = {0xAA, 0x00, 0x00};
                     return code;
                 },
                 {u"max_stack: 0", u"max_locals: 0", u"code_length: 3", u"attributes_count: 0",
                  u"exception_table_length: 0", u"", u"00000000 : #UNKNOWN OPCODE#", u"00000001 : nop",
                  u"00000002 : nop"}},
        KindCase{"exceptions",
                 u"Exceptions",
                 [](test::PoolBuilder& b) {
                     // The entry is added before the body that refers to it, since its index is
                     // known only once it is in the pool.
                     auto io = b.Class(u"java/io/IOException");
                     auto body = std::make_unique<CAttrExceptions>(nullptr, &b.pool());
                     body->items().push_back(std::make_unique<uX_dynStruct<unsigned short>>(nullptr, &b.pool(), io));
                     // Index 0 names no class and gives an error line of its own; the good entry
                     // before it keeps its text.
                     body->items().push_back(std::make_unique<uX_dynStruct<unsigned short>>(nullptr, &b.pool(), 0));
                     return body;
                 },
                 {u"CONSTANT_Class : java/io/IOException", u"#VEL#: error"}},
        KindCase{"inner_classes",
                 u"InnerClasses",
                 InnerClassesBody,
                 {u"InnerClass[0]:", u"    inner_class_info : p/A$B", u"    outer_class_info : p/A",
                  u"    inner_name : B", u"    access_flags : public static final", u"",
                  u"InnerClass[1]:", u"    inner_class_info : p/A$B", u"    outer_class_info : NULL",
                  u"    inner_name : NULL", u"    access_flags : ", u"",
                  u"InnerClass[2]:", u"    inner_class_info : ##ERROR##", u"    outer_class_info : B",
                  u"    inner_name : p/A$B", u"    access_flags : volatile", u""}},
        KindCase{"line_number_table",
                 u"LineNumberTable",
                 [](test::PoolBuilder& b) {
                     auto body = std::make_unique<CAttrLineNumberTable>(nullptr, &b.pool());
                     body->items().push_back(std::make_unique<line_number_tab>(nullptr, &b.pool(), 0, 3));
                     // The start offset is shown as eight upper-case hex digits, 0x1A as 0000001A,
                     // and the line number in decimal. 65535 is the largest u2 value and must not
                     // come out negative.
                     body->items().push_back(std::make_unique<line_number_tab>(nullptr, &b.pool(), 0x1A, 65535));
                     return body;
                 },
                 {u"    Start PC    |    Line number    ", std::u16string(36, u'-'), u"    00000000    |    3",
                  u"    0000001A    |    65535"}},
        KindCase{"local_variable_table",
                 u"LocalVariableTable",
                 [](test::PoolBuilder& b) {
                     // Name and descriptor are both Utf8 entries, and the table's row shows their
                     // text in place of the indexes.
                     auto name = b.Utf8(u"this");
                     auto descriptor = b.Utf8(u"Lp/A;");
                     auto body = std::make_unique<CAttrLocalVariableTable>(nullptr, &b.pool());
                     body->items().push_back(
                         std::make_unique<local_vars>(nullptr, &b.pool(), 0, 0x1F, name, descriptor, 1));
                     // Name index 0 gives NULL while descriptor index 777, outside the pool, gives
                     // ##ERROR##, so an absent value and a broken one stay apart. The slot 0x100
                     // is shown in hex, like the offset and the length.
                     body->items().push_back(std::make_unique<local_vars>(nullptr, &b.pool(), 2, 3, 0, 777, 0x100));
                     return body;
                 },
                 {u"LocalVar[0]:", u"  start_pc         : 00000000", u"  length           : 0000001F",
                  u"  name_index       : this", u"  descriptor_index : Lp/A;", u"  index            : 00000001", u"",
                  u"LocalVar[1]:", u"  start_pc         : 00000002", u"  length           : 00000003",
                  u"  name_index       : NULL", u"  descriptor_index : ##ERROR##", u"  index            : 00000100",
                  u""}},
        KindCase{"enclosing_method",
                 u"EnclosingMethod",
                 [](test::PoolBuilder& b) {
                     // The second index leads to a NameAndType entry, shown as its name and
                     // descriptor on one line. The case after this one passes 0 there and expects
                     // NULL.
                     auto klass = b.Class(u"p/A");
                     return std::make_unique<CAttrU16U16>(nullptr, klass, b.NameAndType(u"run", u"()V"));
                 },
                 {u"Class index:", u"    p/A", u"Method index:", u"    name: run, descriptor: ()V"}},
        KindCase{"enclosing_method_outside_a_method",
                 u"EnclosingMethod",
                 [](test::PoolBuilder& b) { return std::make_unique<CAttrU16U16>(nullptr, b.Class(u"p/A"), 0); },
                 {u"Class index:", u"    p/A", u"Method index:", u"    NULL"}}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.label); });

// Walks through names whose text does not come from a matching body: the markers that are empty by
// nature, names without a text of their own, and names paired with the wrong body.
TEST_F(AttributeTextTest, EmptyUnknownAndMismatchedKinds) {
    // A raw body without bytes. It is a function because LinesOf takes ownership, so each call
    // needs a fresh one.
    auto raw = [] { return std::make_unique<CAttrUnknown>(nullptr, std::span<const std::uint8_t>{}); };
    EXPECT_EQ(LinesOf(u"Synthetic", raw()), Lines{u"Attribute Synthetic is an empty attribute."});
    EXPECT_EQ(LinesOf(u"Deprecated", raw()), Lines{u"Attribute Deprecated is an empty attribute."});
    EXPECT_EQ(LinesOf(u"StackMap", raw()), Lines{u"Unknown attribute."});
    EXPECT_EQ(LinesOf(u"RuntimeVisibleAnnotations", raw()), Lines{u"Unknown attribute."});
    EXPECT_EQ(LinesOf(u"Whatever", raw()), Lines{u"Unknown attribute."});
    const Lines mismatch{u"#ERROR# Attribute name or type mismatch"};
    EXPECT_EQ(LinesOf(u"LocalVariableTypeTable", raw()), mismatch);
    // This name gives the mismatch line even with the body type that LocalVariableTable uses, so a
    // body of similar form is not accepted for it.
    EXPECT_EQ(LinesOf(u"LocalVariableTypeTable", std::make_unique<CAttrLocalVariableTable>(nullptr, &pool())), mismatch);
    // A body left behind when an attribute's name was changed.
    for (const char16_t* name : {u"Code", u"ConstantValue", u"Exceptions", u"InnerClasses", u"SourceFile",
                                 u"Signature", u"LineNumberTable", u"LocalVariableTable", u"EnclosingMethod"}) {
        // A char16_t text cannot be written to the narrow failure message, so the name's length
        // stands in for it. 13 points to ConstantValue, while 10 fits both Exceptions and
        // SourceFile.
        EXPECT_EQ(LinesOf(name, raw()), mismatch) << std::u16string_view(name).size();
    }
    // A body that is parsed but of another kind must be refused like a raw one, because the name
    // alone does not tell which type the body has.
    EXPECT_EQ(LinesOf(u"Code", std::make_unique<CAttrU16>(nullptr, 1)), mismatch);
    EXPECT_EQ(LinesOf(u"LineNumberTable", std::make_unique<CAttrLocalVariableTable>(nullptr, &pool())), mismatch);
}

// Three ways for a name to fail: index 0, an entry of the wrong kind and an index outside the
// pool. The Class entry leads to the text Code, yet it must not be followed to that name.
TEST_F(AttributeTextTest, NoLinesWithoutAUtf8Name) {
    auto klass = b_.Class(u"Code");
    for (std::uint16_t name_index : {std::uint16_t{0}, klass, std::uint16_t{5000}}) {
        // The body is the same in each round, so the empty result can come only from the name
        // index.
        attribute_info attribute(nullptr, &pool(), name_index, std::make_unique<CAttrU16>(nullptr, 1));
        EXPECT_TRUE(AttributeLines(attribute, pool()).empty()) << name_index;
    }
}

TEST_F(AttributeTextTest, LongLinesAreCut) {
    auto file = b_.Utf8(std::u16string(5000, u'f'));
    Lines lines = LinesOf(u"SourceFile", std::make_unique<CAttrU16>(nullptr, file));
    ASSERT_EQ(lines.size(), 1u);
    // The line must hold exactly kAttributeLineLimit characters of the text, with no mark added
    // where it was cut.
    EXPECT_EQ(lines[0], std::u16string(kAttributeLineLimit, u'f'));
}

// The line of the Code text that shows an offset: the instruction starting there or holding it,
// as the offsets of the lines themselves say (undefined bytes and an instruction cut off included).
TEST_F(AttributeTextTest, CodeLineAtAnOffsetIsTheLineOfItsInstruction) {
    // The code reference taken below points into this attribute, so the attribute must stay alive
    // to the end of the test.
    attribute_info attribute(nullptr, &pool(), b_.Utf8(u"Code"), CodeBody(b_));
    const auto& code = *attribute.BodyAs<CAttrCode>();
    Lines lines = AttributeLines(attribute, pool());
    // getstatic at 0, the undefined byte at 3, wide before an opcode it cannot widen at 4 (one byte),
    // nop at 5, bipush cut off at 6.
    const std::pair<std::size_t, std::u16string_view> cases[] = {
        {0, u"00000000"}, {1, u"00000000"}, {2, u"00000000"}, {3, u"00000003"},
        {4, u"00000004"}, {5, u"00000005"}, {6, u"00000006"},
    };
    for (const auto& [offset, line_offset] : cases) {
        SCOPED_TRACE(offset);
        std::optional<std::size_t> line = CodeLineAt(code, offset);
        // Checked before the dereference and the indexing below, so a wrong result ends the test
        // instead of reading past the lines.
        ASSERT_TRUE(line);
        ASSERT_LT(*line, lines.size());
        EXPECT_TRUE(lines[*line].starts_with(line_offset)) << std::string(lines[*line].begin(), lines[*line].end());
    }
    // The code has seven bytes, so 6 is the last offset with a line, and the offset equal to the
    // length has none.
    EXPECT_EQ(CodeLineAt(code, 7), std::nullopt);
    EXPECT_EQ(CodeLineAt(code, 70000), std::nullopt);
}

}  // namespace
}  // namespace vel
