// Constant pool row texts, entry texts and operand value texts.

#include <gtest/gtest.h>

#include <limits>

#include "pool_builder.h"
#include "text/constant_text.h"

namespace vel {
namespace {

using test::PoolBuilder;

// Folds the bool result and the output parameter into one optional, so that a single EXPECT_EQ
// checks success and text together and a refused row can't pass for an empty one.
std::optional<std::u16string> Row(const ConstantPool& pool, std::size_t index, ConstantRowFormat format,
                                   std::optional<std::size_t> row_index) {
    std::u16string row;
    if (!ConstantRowText(pool, row, row_index, ConstantAt(pool, index), format)) return std::nullopt;
    return row;
}

// Prefix in hexadecimal, at least four digits: row 10 reads 000A. Without hex_index the same row
// reads 0010, in decimal.
constexpr ConstantRowFormat kKindHex{.with_kind = true, .hex_index = true};

TEST(ConstantRowText, RowsOfEveryKind) {
    PoolBuilder b;
    struct Case {
        std::uint16_t index;
        const char16_t* row;
    };
    // The initializers run from top to bottom, so every entry is in the pool before the loop
    // starts, and the Ref nested in a MethodHandle is added before its handle. The hexadecimal in
    // brackets is the two's complement at the width of the type: -1 gives eight F for an Integer
    // and sixteen for a Long. Handle kind 12 has no REF_ name, so its number is shown and the row
    // doesn't fail.
    const Case cases[] = {
        {b.Integer(-1), u"CONSTANT_Integer : -1 (FFFFFFFF)"},
        {b.Integer(std::numeric_limits<std::int32_t>::min()), u"CONSTANT_Integer : -2147483648 (80000000)"},
        {b.Integer(5), u"CONSTANT_Integer : 5 (00000005)"},
        {b.Long(-1), u"CONSTANT_Long : -1 (FFFFFFFFFFFFFFFF)"},
        {b.Long(123456789012345), u"CONSTANT_Long : 123456789012345 (00007048860DDF79)"},
        {b.Float(1.1f), u"CONSTANT_Float : 1.1"},
        {b.Float(-0.0f), u"CONSTANT_Float : -0.0"},
        {b.Double(0.1), u"CONSTANT_Double : 0.1"},
        {b.Double(1e300), u"CONSTANT_Double : 1.0E300"},
        {b.Double(std::numeric_limits<double>::infinity()), u"CONSTANT_Double : Infinity"},
        {b.Utf8(u""), u"CONSTANT_Utf8 : "},
        {b.Utf8(u"a \"b\""), u"CONSTANT_Utf8 : a \"b\""},
        {b.Class(u"java/lang/String"), u"CONSTANT_Class : java/lang/String"},
        {b.String(u"hi"), u"CONSTANT_String : hi"},
        {b.Ref(kTagFieldref, u"java/lang/System", u"out", u"Ljava/io/PrintStream;"),
         u"CONSTANT_Fieldref : class: java/lang/System, name: out, descriptor: Ljava/io/PrintStream;"},
        {b.Ref(kTagMethodref, u"java/io/PrintStream", u"println", u"(Ljava/lang/String;)V"),
         u"CONSTANT_Methodref : class: java/io/PrintStream, name: println, descriptor: (Ljava/lang/String;)V"},
        {b.Ref(kTagInterfaceMethodref, u"java/util/List", u"size", u"()I"),
         u"CONSTANT_InterfaceMethodref : class: java/util/List, name: size, descriptor: ()I"},
        {b.NameAndType(u"x", u"I"), u"CONSTANT_NameAndType : name: x, descriptor: I"},
        {b.MethodHandle(6, b.Ref(kTagMethodref, u"java/lang/String", u"valueOf", u"(I)Ljava/lang/String;")),
         u"CONSTANT_MethodHandle : kind: REF_invokeStatic, class: java/lang/String, name: valueOf, "
         u"descriptor: (I)Ljava/lang/String;"},
        {b.MethodHandle(1, b.Ref(kTagFieldref, u"p/A", u"f", u"J")),
         u"CONSTANT_MethodHandle : kind: REF_getField, class: p/A, name: f, descriptor: J"},
        {b.MethodHandle(9, b.Ref(kTagInterfaceMethodref, u"p/I", u"m", u"()V")),
         u"CONSTANT_MethodHandle : kind: REF_invokeInterface, class: p/I, name: m, descriptor: ()V"},
        {b.MethodHandle(12, b.Ref(kTagMethodref, u"p/A", u"m", u"()V")),
         u"CONSTANT_MethodHandle : kind: 12, class: p/A, name: m, descriptor: ()V"},
        {b.MethodType(u"(I)Ljava/lang/String;"), u"CONSTANT_MethodType : (I)Ljava/lang/String;"},
        {b.Dynamic(kTagInvokeDynamic, 5, u"concat", u"(I)Ljava/lang/String;"),
         u"CONSTANT_InvokeDynamic : bootstrap: 5, name: concat, descriptor: (I)Ljava/lang/String;"},
        {b.Dynamic(kTagDynamic, 0, u"MAX_VALUE", u"I"), u"CONSTANT_Dynamic : bootstrap: 0, name: MAX_VALUE, descriptor: I"},
        {b.Module(u"java.base"), u"CONSTANT_Module : java.base"},
        {b.Package(u"demo/app"), u"CONSTANT_Package : demo/app"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Row(b.pool(), c.index, {.with_kind = true}, std::nullopt), c.row);
        EXPECT_EQ(ConstantEntryText(b.pool(), c.index, true), c.row);
        // Without the kind, the value part alone.
        std::u16string row = c.row;
        // The first separator is the one after the kind, since no kind name contains a colon. For
        // the empty Utf8 it is found at 13 and substr starts at 16, the length of the string,
        // which is still a valid start and gives an empty text.
        EXPECT_EQ(ConstantEntryText(b.pool(), c.index, false), row.substr(row.find(u" : ") + 3));
    }
}

// The prefix shows the row index that the caller passes, not the entry's own place in the pool.
// Four digits are a minimum: 65535 in decimal takes five and isn't cut.
TEST(ConstantRowText, IndexPrefix) {
    PoolBuilder b;
    auto utf8 = b.Utf8(u"x");
    EXPECT_EQ(Row(b.pool(), utf8, kKindHex, 10), u"000A: CONSTANT_Utf8 : x");
    EXPECT_EQ(Row(b.pool(), utf8, {.with_kind = true}, 10), u"0010: CONSTANT_Utf8 : x");
    EXPECT_EQ(Row(b.pool(), utf8, kKindHex, 65535), u"FFFF: CONSTANT_Utf8 : x");
    EXPECT_EQ(Row(b.pool(), utf8, {.with_kind = true}, 65535), u"65535: CONSTANT_Utf8 : x");
    EXPECT_EQ(Row(b.pool(), utf8, {}, 1), u"0001: x");
    EXPECT_EQ(Row(b.pool(), utf8, {}, std::nullopt), u"x");
}

// The entries fail at different depths: some at the entry itself, some one reference down, and
// bad_ref through a Class whose name index leads to a String. The failure has to come back through
// every level without touching the caller's text.
TEST(ConstantRowText, FailuresLeaveTheBufferAsItWas) {
    PoolBuilder b;
    auto string = b.String(u"s");
    auto class_to_string = b.U16(kTagClass, string);  // name index names a String entry
    auto string_past_end = b.U16(kTagString, 999);
    // A Long takes two slots of the pool, so long_value + 1, used below, is a slot that holds no
    // constant.
    auto long_value = b.Long(7);
    auto bad_ref = b.Pair(kTagMethodref, class_to_string, 1);
    auto handle_to_string = b.MethodHandle(6, string);
    auto handle_past_end = b.MethodHandle(6, 4000);
    auto dynamic_to_class = b.Pair(kTagInvokeDynamic, 0, class_to_string);
    auto type_to_string = b.U16(kTagMethodType, string);
    auto module_past_end = b.U16(kTagModule, 4000);
    const auto& pool = b.pool();
    const std::size_t failing[] = {0,          class_to_string,  string_past_end, long_value + 1u,
                                   bad_ref,    handle_to_string, handle_past_end, dynamic_to_class,
                                   type_to_string, module_past_end, 5000};
    for (std::size_t index : failing) {
        // Refilled for each index and never empty, so that a cleared buffer shows as well as a
        // half written one. A prefix for row 3 put in too early would show too.
        std::u16string row = u"previous row";
        EXPECT_FALSE(ConstantRowText(pool, row, 3, ConstantAt(pool, index), kKindHex)) << index;
        EXPECT_EQ(row, u"previous row");
        EXPECT_EQ(ConstantEntryText(pool, index, true), std::nullopt);
    }
}

// (That the buffer keeps its storage is measured by bench/row_buffer_bench.)
TEST(ConstantRowText, AShorterRowReplacesALongerOneInTheSameBuffer) {
    PoolBuilder b;
    auto long_text = b.Utf8(std::u16string(300, u'x'));
    auto number = b.Integer(1);
    std::u16string row;
    ASSERT_TRUE(ConstantRowText(b.pool(), row, 1, ConstantAt(b.pool(), long_text), kKindHex));
    // ConstantRowText replaces the contents, unlike AppendConstantValueText, which adds to them.
    // An x left after the number would mean that part of the old row survived.
    ASSERT_TRUE(ConstantRowText(b.pool(), row, 2, ConstantAt(b.pool(), number), kKindHex));
    EXPECT_EQ(row, u"0002: CONSTANT_Integer : 1 (00000001)");
}

// Value texts differ from row texts: strings are quoted, class names have dots, and descriptors
// are spelled out as types with the return type first, except for a MethodType, which keeps its
// raw descriptor. No text is expected for two reasons: the kind has no value form (NameAndType,
// Module, Package), or the descriptor can't be read, as in (Q)V, where Q is no type letter.
TEST(ConstantValueText, ValuesOfEveryKind) {
    PoolBuilder b;
    struct Case {
        std::uint16_t index;
        std::optional<std::u16string> text;
    };
    // Line breaks and backslashes are escaped, but quotes inside a string stay bare. The text of
    // an array class ends in a blank, which a caller that compares it or adds to it has to expect.
    const Case cases[] = {
        {b.Utf8(u""), u"\"\""},
        {b.Utf8(u"say \"hi\""), u"\"say \"hi\"\""},
        {b.String(u"line\nbreak\\"), u"\"line\\nbreak\\\\\""},  // one line, as javap shows it
        {b.Integer(-7), u"-7"},
        {b.Long(std::numeric_limits<std::int64_t>::min()), u"-9223372036854775808"},
        {b.Float(0.5f), u"0.5"},
        {b.Double(-2.25), u"-2.25"},
        {b.Class(u"java/lang/String"), u"java.lang.String"},
        {b.Class(u"[Ljava/lang/String;"), u"java.lang.String[] "},
        {b.Class(u"[[I"), u"int[][] "},
        {b.Ref(kTagFieldref, u"java/lang/Integer", u"MAX_VALUE", u"I"), u"int java.lang.Integer.MAX_VALUE"},
        {b.Ref(kTagMethodref, u"java/io/PrintStream", u"println", u"(Ljava/lang/String;)V"),
         u"void java.io.PrintStream.println(java.lang.String)"},
        {b.Ref(kTagInterfaceMethodref, u"java/util/Map", u"get", u"(Ljava/lang/Object;)Ljava/lang/Object;"),
         u"java.lang.Object java.util.Map.get(java.lang.Object)"},
        {b.Ref(kTagMethodref, u"p/A", u"bad", u"(Q)V"), std::nullopt},
        {b.NameAndType(u"x", u"I"), std::nullopt},
        {b.MethodHandle(6, b.Ref(kTagMethodref, u"java/lang/String", u"valueOf", u"(I)Ljava/lang/String;")),
         u"REF_invokeStatic java.lang.String java.lang.String.valueOf(int)"},
        {b.MethodHandle(2, b.Ref(kTagFieldref, u"java/lang/Integer", u"MAX_VALUE", u"I")),
         u"REF_getStatic int java.lang.Integer.MAX_VALUE"},
        {b.MethodHandle(6, b.Ref(kTagMethodref, u"p/A", u"bad", u"(Q)V")), std::nullopt},
        {b.MethodType(u"(I)Ljava/lang/String;"), u"(I)Ljava/lang/String;"},
        {b.Dynamic(kTagInvokeDynamic, 5, u"concat", u"(I)Ljava/lang/String;"), u"java.lang.String concat(int) [bootstrap 5]"},
        {b.Dynamic(kTagDynamic, 0, u"MAX_VALUE", u"I"), u"int MAX_VALUE [bootstrap 0]"},
        {b.Dynamic(kTagDynamic, 1, u"x", u"Q"), std::nullopt},
        {b.Module(u"java.base"), std::nullopt},
        {b.Package(u"demo/app"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ConstantValueText(b.pool(), c.index), c.text) << c.index;
    EXPECT_EQ(ConstantValueText(b.pool(), 0), std::nullopt);
    EXPECT_EQ(ConstantValueText(b.pool(), 60000), std::nullopt);
}

// The descriptor (L)V opens a class name that no semicolon closes, so neither constant has a text.
// The handle is the harder case: its text would start with the REF_ name of its kind, and that
// start must not stay in out when the method after it fails.
TEST(ConstantValueText, AppendsNothingOnFailure) {
    PoolBuilder b;
    auto bad = b.Ref(kTagMethodref, u"p/A", u"m", u"(L)V");
    auto bad_handle = b.MethodHandle(5, bad);
    std::u16string out = u"before";
    EXPECT_FALSE(AppendConstantValueText(out, b.pool(), bad));
    EXPECT_FALSE(AppendConstantValueText(out, b.pool(), bad_handle));
    EXPECT_EQ(out, u"before");
}

}  // namespace
}  // namespace vel
