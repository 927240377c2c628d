// Attribute lines of every kind, and the mismatch and missing-name cases.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/attribute_types.h"
#include "pool_builder.h"
#include "text/attribute_text.h"

namespace vel {
namespace {

using Lines = std::vector<std::u16string>;

class AttributeTextTest : public testing::Test {
protected:
    // An attribute named `name` (a new Utf8 entry) with `body`.
    Lines LinesOf(std::u16string_view name, std::unique_ptr<CDynamicStruct> body) {
        attribute_info attribute(nullptr, &pool(), b_.Utf8(name), std::move(body));
        return AttributeLines(attribute, pool());
    }
    ConstantPool& pool() { return b_.pool(); }

    test::PoolBuilder b_;
};

TEST_F(AttributeTextTest, ConstantValueSourceFileAndSignature) {
    auto five = b_.Integer(5);
    auto file = b_.Utf8(u"Foo.java");
    auto signature = b_.Utf8(u"Ljava/util/List<Ljava/lang/String;>;");
    auto wrong = b_.NameAndType(u"x", u"I");
    EXPECT_EQ(LinesOf(u"ConstantValue", std::make_unique<CAttrU16>(nullptr, five)),
              Lines{u"CONSTANT_Integer : 5 (00000005)"});
    EXPECT_EQ(LinesOf(u"SourceFile", std::make_unique<CAttrU16>(nullptr, file)), Lines{u"Foo.java"});
    EXPECT_EQ(LinesOf(u"Signature", std::make_unique<CAttrU16>(nullptr, signature)),
              Lines{u"Ljava/util/List<Ljava/lang/String;>;"});
    EXPECT_EQ(LinesOf(u"ConstantValue", std::make_unique<CAttrU16>(nullptr, 999)), Lines{u"#VEL#: error"});
    EXPECT_EQ(LinesOf(u"SourceFile", std::make_unique<CAttrU16>(nullptr, 0)), Lines{u"#VEL#: error"});
    // A NameAndType has a row text, shown here without kind.
    EXPECT_EQ(LinesOf(u"SourceFile", std::make_unique<CAttrU16>(nullptr, wrong)), Lines{u"name: x, descriptor: I"});
}

TEST_F(AttributeTextTest, Code) {
    auto out = b_.Ref(kTagFieldref, u"java/lang/System", u"out", u"Ljava/io/PrintStream;");
    auto code = std::make_unique<CAttrCode>(nullptr, &pool());
    code->SetMaxStack(2);
    code->SetMaxLocals(1);
    code->Code() = {0xB2, 0x00, static_cast<std::uint8_t>(out),  // getstatic
                    0xE0,                                         // undefined
                    0xC4, 0x00,                                   // wide nop
                    0x10};                                        // bipush cut off
    code->Exceptions().push_back(std::make_unique<exception_entry>(nullptr, &pool(), 0, 3, 3, 0));
    Lines expected = {u"max_stack: 2",
                      u"max_locals: 1",
                      u"code_length: 7",
                      u"attributes_count: 0",
                      u"exception_table_length: 1",
                      u"",
                      u"00000000 : getstatic           java.io.PrintStream java.lang.System.out",
                      u"00000003 : #UNKNOWN OPCODE#",
                      u"00000004 : #UNKNOWN OPCODE#",
                      u"00000005 : nop",
                      u"00000006 : error"};
    EXPECT_EQ(LinesOf(u"Code", std::move(code)), expected);
}

TEST_F(AttributeTextTest, CodeWalkSkipsAByteOnlyWhenTheLengthIsUnknown) {
    auto code = std::make_unique<CAttrCode>(nullptr, &pool());
    // A tableswitch whose header runs past the end: unknown, then its remaining bytes one by one.
    code->Code() = {0xAA, 0x00, 0x00};
    Lines lines = LinesOf(u"Code", std::move(code));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[6], u"00000000 : #UNKNOWN OPCODE#");
    EXPECT_EQ(lines[7], u"00000001 : nop");
    EXPECT_EQ(lines[8], u"00000002 : nop");
}

TEST_F(AttributeTextTest, Exceptions) {
    auto io = b_.Class(u"java/io/IOException");
    auto body = std::make_unique<CAttrExceptions>(nullptr, &pool());
    body->items().push_back(std::make_unique<uX_dynStruct<unsigned short>>(nullptr, &pool(), io));
    body->items().push_back(std::make_unique<uX_dynStruct<unsigned short>>(nullptr, &pool(), 0));
    EXPECT_EQ(LinesOf(u"Exceptions", std::move(body)), (Lines{u"CONSTANT_Class : java/io/IOException", u"#VEL#: error"}));
}

TEST_F(AttributeTextTest, InnerClasses) {
    auto inner = b_.Class(u"p/A$B");
    auto outer = b_.Class(u"p/A");
    auto name = b_.Utf8(u"B");
    auto body = std::make_unique<CAttrInnerClasses>(nullptr, &pool());
    body->items().push_back(std::make_unique<inner_class>(nullptr, &pool(), inner, outer, name, 0x0019));
    body->items().push_back(std::make_unique<inner_class>(nullptr, &pool(), inner, 0, 0, 0));
    body->items().push_back(std::make_unique<inner_class>(nullptr, &pool(), 4000, name, inner, 0x0040));
    Lines expected = {u"InnerClass[0]:",
                      u"    inner_class_info : p/A$B",
                      u"    outer_class_info : p/A",
                      u"    inner_name : B",
                      u"    access_flags : public static final",
                      u"",
                      u"InnerClass[1]:",
                      u"    inner_class_info : p/A$B",
                      u"    outer_class_info : NULL",
                      u"    inner_name : NULL",
                      u"    access_flags : ",
                      u"",
                      u"InnerClass[2]:",
                      u"    inner_class_info : ##ERROR##",
                      u"    outer_class_info : B",
                      u"    inner_name : p/A$B",
                      u"    access_flags : volatile",
                      u""};
    EXPECT_EQ(LinesOf(u"InnerClasses", std::move(body)), expected);
}

TEST_F(AttributeTextTest, LineNumberTable) {
    auto body = std::make_unique<CAttrLineNumberTable>(nullptr, &pool());
    body->items().push_back(std::make_unique<line_number_tab>(nullptr, &pool(), 0, 3));
    body->items().push_back(std::make_unique<line_number_tab>(nullptr, &pool(), 0x1A, 65535));
    Lines expected = {u"    Start PC    |    Line number    ", std::u16string(36, u'-'),
                      u"    00000000    |    3", u"    0000001A    |    65535"};
    EXPECT_EQ(LinesOf(u"LineNumberTable", std::move(body)), expected);
}

TEST_F(AttributeTextTest, LocalVariableTable) {
    auto name = b_.Utf8(u"this");
    auto descriptor = b_.Utf8(u"Lp/A;");
    auto body = std::make_unique<CAttrLocalVariableTable>(nullptr, &pool());
    body->items().push_back(std::make_unique<local_vars>(nullptr, &pool(), 0, 0x1F, name, descriptor, 1));
    body->items().push_back(std::make_unique<local_vars>(nullptr, &pool(), 2, 3, 0, 777, 0x100));
    Lines expected = {u"LocalVar[0]:",
                      u"  start_pc         : 00000000",
                      u"  length           : 0000001F",
                      u"  name_index       : this",
                      u"  descriptor_index : Lp/A;",
                      u"  index            : 00000001",
                      u"",
                      u"LocalVar[1]:",
                      u"  start_pc         : 00000002",
                      u"  length           : 00000003",
                      u"  name_index       : NULL",
                      u"  descriptor_index : ##ERROR##",
                      u"  index            : 00000100",
                      u""};
    EXPECT_EQ(LinesOf(u"LocalVariableTable", std::move(body)), expected);
}

TEST_F(AttributeTextTest, EnclosingMethod) {
    auto klass = b_.Class(u"p/A");
    auto method = b_.NameAndType(u"run", u"()V");
    EXPECT_EQ(LinesOf(u"EnclosingMethod", std::make_unique<CAttrU16U16>(nullptr, klass, method)),
              (Lines{u"Class index:", u"    p/A", u"Method index:", u"    name: run, descriptor: ()V"}));
    EXPECT_EQ(LinesOf(u"EnclosingMethod", std::make_unique<CAttrU16U16>(nullptr, klass, 0)),
              (Lines{u"Class index:", u"    p/A", u"Method index:", u"    NULL"}));
}

TEST_F(AttributeTextTest, EmptyUnknownAndMismatchedKinds) {
    auto raw = [] { return std::make_unique<CAttrUnknown>(nullptr, std::span<const std::uint8_t>{}); };
    EXPECT_EQ(LinesOf(u"Synthetic", raw()), Lines{u"Attribute Synthetic is an empty attribute."});
    EXPECT_EQ(LinesOf(u"Deprecated", raw()), Lines{u"Attribute Deprecated is an empty attribute."});
    EXPECT_EQ(LinesOf(u"StackMap", raw()), Lines{u"Unknown attribute."});
    EXPECT_EQ(LinesOf(u"RuntimeVisibleAnnotations", raw()), Lines{u"Unknown attribute."});
    EXPECT_EQ(LinesOf(u"Whatever", raw()), Lines{u"Unknown attribute."});
    const Lines mismatch{u"#ERROR# Attribute name or type mismatch"};
    EXPECT_EQ(LinesOf(u"LocalVariableTypeTable", raw()), mismatch);
    EXPECT_EQ(LinesOf(u"LocalVariableTypeTable", std::make_unique<CAttrLocalVariableTable>(nullptr, &pool())), mismatch);
    // A body left behind when an attribute's name was changed.
    for (const char16_t* name : {u"Code", u"ConstantValue", u"Exceptions", u"InnerClasses", u"SourceFile",
                                 u"Signature", u"LineNumberTable", u"LocalVariableTable", u"EnclosingMethod"}) {
        EXPECT_EQ(LinesOf(name, raw()), mismatch) << std::u16string_view(name).size();
    }
    EXPECT_EQ(LinesOf(u"Code", std::make_unique<CAttrU16>(nullptr, 1)), mismatch);
    EXPECT_EQ(LinesOf(u"LineNumberTable", std::make_unique<CAttrLocalVariableTable>(nullptr, &pool())), mismatch);
}

TEST_F(AttributeTextTest, NoLinesWithoutAUtf8Name) {
    auto klass = b_.Class(u"Code");
    for (std::uint16_t name_index : {std::uint16_t{0}, klass, std::uint16_t{5000}}) {
        attribute_info attribute(nullptr, &pool(), name_index, std::make_unique<CAttrU16>(nullptr, 1));
        EXPECT_TRUE(AttributeLines(attribute, pool()).empty()) << name_index;
    }
}

TEST_F(AttributeTextTest, LongLinesAreCut) {
    auto file = b_.Utf8(std::u16string(5000, u'f'));
    Lines lines = LinesOf(u"SourceFile", std::make_unique<CAttrU16>(nullptr, file));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::u16string(kAttributeLineLimit, u'f'));
}

}  // namespace
}  // namespace vel
