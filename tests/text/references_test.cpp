// The references search and the rendering of its paths on hand-built classes: one class that uses
// the searched index in every kind of place, the documented example lines, the failures of the
// search (code whose instructions cannot be decoded) and of the rendering, and bodies of the wrong
// class for their attribute's name.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/attribute_types.h"
#include "model/class_file.h"
#include "pool_builder.h"
#include "text/reference_path_text.h"
#include "text/references_search.h"

namespace vel {
namespace {

using Paths = std::vector<std::u16string>;

std::u16string Ascii(const std::string& text) { return {text.begin(), text.end()}; }
std::u16string Decimal(std::size_t value) { return Ascii(std::to_string(value)); }
std::u16string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return Ascii(text);
}

// A class built in memory. Every 16-bit field that the search tests holds `kT` somewhere, next to
// fields that hold other values and bodies of the wrong class for their names.
class ReferencesTest : public testing::Test {
protected:
    static constexpr std::uint16_t kT = 1;  // the Utf8 entry "T"; small enough for ldc

    ReferencesTest() {
        test::PoolBuilder b;
        EXPECT_EQ(b.Utf8(u"T"), kT);
        other_ = b.Utf8(u"()V");
        class_ = b.U16(kTagClass, kT);
        b.pool().emplace_back();  // an empty slot
        string_ = b.U16(kTagString, kT);
        methodref_ = b.Pair(kTagMethodref, kT, kT);
        name_and_type_ = b.Pair(kTagNameAndType, kT, other_);
        b.Integer(kT);  // numbers hold no index
        b.Long(kT);
        b.Add(std::make_unique<CONSTANT_U32_info>(nullptr, kTagClass, kT));  // a Class of the wrong shape
        for (auto name : {u"SourceFile", u"InnerClasses", u"Signature", u"EnclosingMethod", u"LocalVariableTypeTable",
                          u"Code", u"ConstantValue", u"Exceptions", u"LineNumberTable", u"LocalVariableTable", u"MAX",
                          u"g", u"f", u"main"}) {
            names_[name] = b.Utf8(name);
        }
        klass_.Pool() = std::move(b.pool());
        klass_.SetSuperClass(kT);
        klass_.SetThisClass(kT);
        klass_.Interfaces() = {other_, kT, kT};
        BuildClassAttributes();
        BuildFields();
        BuildMethods();
    }

    const ConstantPool* pool() { return &klass_.Pool(); }
    std::uint16_t Name(const char16_t* name) { return names_.at(name); }

    std::unique_ptr<attribute_info> Attribute(std::uint16_t name, std::unique_ptr<CDynamicStruct> body) {
        return std::make_unique<attribute_info>(nullptr, pool(), name, std::move(body));
    }
    std::unique_ptr<attribute_info> U16Attribute(const char16_t* name, std::uint16_t value) {
        return Attribute(Name(name), std::make_unique<CAttrU16>(nullptr, value));
    }
    std::unique_ptr<CAttrCode> CodeBody(std::vector<std::uint8_t> bytes) {
        auto code = std::make_unique<CAttrCode>(nullptr, pool());
        code->Code() = std::move(bytes);
        return code;
    }
    std::unique_ptr<attribute_info> Unknown(std::uint16_t name, std::vector<std::uint8_t> bytes) {
        return Attribute(name, std::make_unique<CAttrUnknown>(nullptr, bytes));
    }

    void BuildClassAttributes() {
        auto& list = klass_.Attributes();
        list.push_back(U16Attribute(u"SourceFile", kT));
        list.push_back(Unknown(kT, {0x00, kT}));  // named "T": an unknown kind
        auto inner = std::make_unique<CAttrInnerClasses>(nullptr, pool());
        inner->items().push_back(std::make_unique<inner_class>(nullptr, pool(), kT, 0, kT, kT));
        inner->items().push_back(std::make_unique<inner_class>(nullptr, pool(), 0, kT, 0, 0));
        list.push_back(Attribute(Name(u"InnerClasses"), std::move(inner)));
        list.push_back(U16Attribute(u"Signature", kT));
        // Kinds whose indexes are not searched.
        list.push_back(Attribute(Name(u"EnclosingMethod"), std::make_unique<CAttrU16U16>(nullptr, kT, kT)));
        list.push_back(Unknown(Name(u"LocalVariableTypeTable"), {0x00, 0x01, 0, 0, 0, 1, 0, kT, 0, kT, 0, 0}));
        // Bodies of another class than their names call for: not searched, however they look.
        auto table = std::make_unique<CAttrInnerClasses>(nullptr, pool());
        table->items().push_back(std::make_unique<inner_class>(nullptr, pool(), kT, kT, kT, kT));
        list.push_back(Attribute(Name(u"SourceFile"), std::move(table)));
        list.push_back(Attribute(Name(u"LocalVariableTable"), CodeBody({0xCB, 0x12, kT})));
        list.push_back(Attribute(Name(u"Exceptions"), std::make_unique<CAttrU16>(nullptr, kT)));
        list.push_back(Unknown(Name(u"Code"), {0x12, kT}));
        list.push_back(Unknown(999, {kT}));  // a name index outside the pool
    }

    void BuildFields() {
        auto max = std::make_unique<field_info>(nullptr, pool(), 0, Name(u"MAX"), kT);
        max->Attributes().push_back(U16Attribute(u"ConstantValue", kT));
        klass_.Fields().push_back(std::move(max));
        auto t = std::make_unique<field_info>(nullptr, pool(), 0, kT, other_);
        t->Attributes().push_back(Unknown(Name(u"ConstantValue"), {0x00, kT}));
        t->Attributes().push_back(U16Attribute(u"Signature", kT));
        klass_.Fields().push_back(std::move(t));
    }

    void BuildMethods() {
        // g: Exceptions, then Code with a catch type, a LocalVariableTable and a Code of its own.
        auto g = std::make_unique<field_info>(nullptr, pool(), 0, Name(u"g"), kT);
        auto exceptions = std::make_unique<CAttrExceptions>(nullptr, pool());
        for (std::uint16_t value : {other_, kT}) {
            exceptions->items().push_back(std::make_unique<uX_dynStruct<unsigned short>>(nullptr, pool(), value));
        }
        g->Attributes().push_back(Attribute(Name(u"Exceptions"), std::move(exceptions)));
        auto code = CodeBody({0x12, kT, 0xB1});  // ldc T; return
        code->Exceptions().push_back(std::make_unique<exception_entry>(nullptr, pool(), 0, 2, 2, 0));
        code->Exceptions().push_back(std::make_unique<exception_entry>(nullptr, pool(), 0, 2, 2, kT));
        code->Attributes().push_back(Unknown(Name(u"LineNumberTable"), {0x00, 0x01, 0x00, kT, 0x00, kT}));
        auto locals = std::make_unique<CAttrLocalVariableTable>(nullptr, pool());
        locals->items().push_back(std::make_unique<local_vars>(nullptr, pool(), kT, kT, other_, kT, kT));
        locals->items().push_back(std::make_unique<local_vars>(nullptr, pool(), 0, 0, kT, other_, 0));
        code->Attributes().push_back(Attribute(Name(u"LocalVariableTable"), std::move(locals)));
        code->Attributes().push_back(Attribute(Name(u"Code"), CodeBody({0x12, kT})));
        g->Attributes().push_back(Attribute(Name(u"Code"), std::move(code)));
        klass_.Methods().push_back(std::move(g));

        auto f = std::make_unique<field_info>(nullptr, pool(), 0, Name(u"f"), other_);
        f->Attributes().push_back(Attribute(Name(u"Code"), CodeBody(EveryOperandCode())));
        klass_.Methods().push_back(std::move(f));
        klass_.Methods().push_back(std::make_unique<field_info>(nullptr, pool(), 0, Name(u"main"), other_));
    }

    // Every instruction with a constant pool operand holding T, between instructions whose other
    // operands or switch tables hold the bytes of T.
    static std::vector<std::uint8_t> EveryOperandCode() {
        return {
            0x00,                                      // 00 nop
            0x10, kT,                                  // 01 bipush 1
            0x11, 0x00, kT,                            // 03 sipush 1
            0x12, kT,                                  // 06 ldc
            0x13, 0x00, kT,                            // 08 ldc_w
            0x14, 0x00, kT,                            // 0B ldc2_w
            0xAA, 0x00,                                // 0E tableswitch, one byte of padding
            0x00, 0x01, 0x00, 0x01,                    //    default
            0x00, 0x00, 0x00, 0x00,                    //    low 0
            0x00, 0x00, 0x00, 0x00,                    //    high 0
            0x00, 0x01, 0x00, 0x01,                    //    offset
            0xC4, 0x84, 0x00, kT, 0x00, kT,            // 20 wide iinc 1, 1
            0xB2, 0x00, kT,                            // 26 getstatic
            0xB3, 0x00, kT,                            // 29 putstatic
            0xB4, 0x00, kT,                            // 2C getfield
            0xB5, 0x00, kT,                            // 2F putfield
            0xB6, 0x00, kT,                            // 32 invokevirtual
            0xB7, 0x00, kT,                            // 35 invokespecial
            0xB8, 0x00, kT,                            // 38 invokestatic
            0xB9, 0x00, kT, 0x01, 0x00,                // 3B invokeinterface
            0xBB, 0x00, kT,                            // 40 new
            0xBD, 0x00, kT,                            // 43 anewarray
            0xC0, 0x00, kT,                            // 46 checkcast
            0xC1, 0x00, kT,                            // 49 instanceof
            0xC5, 0x00, kT, 0x01,                      // 4C multianewarray
            0xBC, 0x0A,                                // 50 newarray int
            0x15, kT,                                  // 52 iload 1
            0xA7, 0x00, kT,                            // 54 goto +1
            0x12, 0x02,                                // 57 ldc 2
            0x13, kT, 0x00,                            // 59 ldc_w 256
            0xAB, 0x00, 0x00, 0x00,                    // 5C lookupswitch, three bytes of padding
            0x00, 0x00, 0x00, kT,                      //    default
            0x00, 0x00, 0x00, 0x00,                    //    no pairs
            0xB1,                                      // 68 return
        };
    }

    // The places found; none when the search failed or some code could not be searched.
    std::optional<Paths> Find(std::uint16_t index) {
        auto found = FindReferences(klass_, index);
        if (!found || !found->unsearched.empty()) return std::nullopt;
        return found->places;
    }
    std::optional<std::u16string> Render(std::u16string_view path) { return RenderReferencePath(klass_, path); }

    CClassFile klass_{nullptr};
    std::map<std::u16string, std::uint16_t> names_;
    std::uint16_t other_ = 0, class_ = 0, string_ = 0, methodref_ = 0, name_and_type_ = 0;
};

TEST_F(ReferencesTest, EveryKindOfPlaceInOrderWithItsLine) {
    auto c = [](std::uint16_t n) { return u"c:" + Hex(n, 4) + u":"; };
    auto pool_line = [](std::uint16_t n) { return u"Constant pool: " + Decimal(n); };
    std::vector<std::pair<std::u16string, std::u16string>> expected = {
        {u"g:super_class;", u"Overview: super_class"},
        {u"g:this_class;", u"Overview: this_class"},
        {u"g:interfaces:00000001;", u"Overview: interfaces[1]"},
        {u"g:interfaces:00000002;", u"Overview: interfaces[2]"},
        {c(class_) + u"name_index;", pool_line(class_)},
        {c(string_) + u"string_index;", pool_line(string_)},
        {c(methodref_) + u"class_index;", pool_line(methodref_)},
        {c(methodref_) + u"name_and_type_index;", pool_line(methodref_)},
        {c(name_and_type_) + u"name_index;", pool_line(name_and_type_)},
        {u"a:0000:SourceFile;", u"attribute: SourceFile"},
        {u"a:0001:attribute_name_index;", u"attribute: attribute_name_index"},
        {u"a:0002:inner_classes:0000:inner_class_info_index;", u"attribute: inner_classes[0].inner_class_info_index"},
        {u"a:0002:inner_classes:0000:inner_name_index;", u"attribute: inner_classes[0].inner_name_index"},
        {u"a:0002:inner_classes:0001:outer_class_info_index;", u"attribute: inner_classes[1].outer_class_info_index"},
        {u"a:0003:Signature;", u"attribute: Signature"},
        {u"f:0000:descriptor_index;", u"Field: MAX, descriptor_index"},
        {u"f:0000:a:0000:ConstantValue;", u"Field: MAX, attribute: ConstantValue"},
        {u"f:0001:name_index;", u"Field: T, name_index"},
        {u"f:0001:a:0001:Signature;", u"Field: T, attribute: Signature"},
        {u"m:0000:descriptor_index;", u"Method: g, descriptor_index"},
        {u"m:0000:a:0000:Exceptions:0001;", u"Method: g, attribute: Exceptions[1]"},
        {u"m:0000:a:0001:Code:exception_table:0001:catch_type;",
         u"Method: g, attribute: Code, exception_table[1].catch_type"},
        {u"m:0000:a:0001:Code:a:0001:local_variable_table:0000:descriptor_index;",
         u"Method: g, attribute: Code, attribute: local_variable_table, [0000:descriptor_index;]"},
        {u"m:0000:a:0001:Code:a:0001:local_variable_table:0001:name_index;",
         u"Method: g, attribute: Code, attribute: local_variable_table, [0001:name_index;]"},
        {u"m:0000:a:0001:Code:a:0002:Code:bc:00000000;", u"Method: g, attribute: Code, attribute: Code, bytecode@00000000"},
        {u"m:0000:a:0001:Code:bc:00000000;", u"Method: g, attribute: Code, bytecode@00000000"},
    };
    for (unsigned offset : {0x06, 0x08, 0x0B, 0x26, 0x29, 0x2C, 0x2F, 0x32, 0x35, 0x38, 0x3B, 0x40, 0x43, 0x46, 0x49, 0x4C}) {
        expected.emplace_back(u"m:0001:a:0000:Code:bc:" + Hex(offset, 8) + u";",
                              u"Method: f, attribute: Code, bytecode@" + Hex(offset, 8));
    }

    auto paths = Find(kT);
    ASSERT_TRUE(paths);
    Paths expected_paths;
    for (const auto& [path, line] : expected) expected_paths.push_back(path);
    EXPECT_EQ(*paths, expected_paths);
    for (const auto& [path, line] : expected) EXPECT_EQ(Render(path), line) << std::string(path.begin(), path.end());
    EXPECT_EQ(ReferencesCaption(FindReferences(klass_, kT)), u"References (" + Decimal(expected.size()) + u")");
}

TEST_F(ReferencesTest, IndexZeroFindsEveryEmptyField) {
    auto paths = Find(0);
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, (Paths{u"a:0002:inner_classes:0000:outer_class_info_index;",
                             u"a:0002:inner_classes:0001:inner_class_info_index;",
                             u"a:0002:inner_classes:0001:inner_name_index;",
                             u"m:0000:a:0001:Code:exception_table:0000:catch_type;"}));
    klass_.SetSuperClass(0);
    EXPECT_EQ(Find(0)->front(), u"g:super_class;");
}

TEST_F(ReferencesTest, AnIndexOutsideThePoolIsFoundWhereItIsHeld) {
    auto paths = Find(999);
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, Paths{u"a:000A:attribute_name_index;"});
    EXPECT_EQ(Find(60000), Paths{});
}

// The documented examples, on a class whose field 0 is MAX and whose methods 1 and 2 are f and main.
TEST_F(ReferencesTest, DocumentedExamples) {
    const std::pair<std::u16string_view, std::u16string_view> examples[] = {
        {u"c:0007:class_index;", u"Constant pool: 7"},
        {u"g:interfaces:00000001;", u"Overview: interfaces[1]"},
        {u"m:0002:name_index;", u"Method: main, name_index"},
        {u"m:0002:a:0000:Code:bc:00000005;", u"Method: main, attribute: Code, bytecode@00000005"},
        {u"m:0002:a:0000:Code:exception_table:0001:catch_type;",
         u"Method: main, attribute: Code, exception_table[1].catch_type"},
        {u"a:0003:inner_classes:0000:inner_name_index;", u"attribute: inner_classes[0].inner_name_index"},
        {u"f:0000:a:0001:ConstantValue;", u"Field: MAX, attribute: ConstantValue"},
        {u"m:0001:a:0000:Code:a:0002:local_variable_table:0003:name_index;",
         u"Method: f, attribute: Code, attribute: local_variable_table, [0003:name_index;]"},
    };
    for (const auto& [path, line] : examples) {
        EXPECT_EQ(Render(path), line) << std::string(path.begin(), path.end());
        EXPECT_EQ(ReferenceRowText(klass_, path), line);
    }
}

TEST_F(ReferencesTest, RenderingDetails) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"c:00ff:name_index;", u"Constant pool: 255"},        // either case of hex digits
        {u"c:0010;", u"Constant pool: 16"},                    // done at once, whatever follows
        {u"g:this_class;", u"Overview: this_class"},
        {u"a:0000:attribute_name_index;", u"attribute: attribute_name_index"},
        {u"a:0001:Exceptions:000A;", u"attribute: Exceptions[10]"},
        {u"f:0001:descriptor_index;", u"Field: T, descriptor_index"},
        {u"m:0000:a:0001:Code:a:0000:Code:bc:FFFFFFFF;",
         u"Method: g, attribute: Code, attribute: Code, bytecode@FFFFFFFF"},
        {u"m:0000:x:1;", u"Method: g, [x:1;]"},                 // an unknown piece, bracketed
        {u"zz", u"[zz]"},
        {u"m:0000:name_index:x;", u"Method: g, [name_index:x;]"},
    };
    for (const auto& [path, line] : cases) EXPECT_EQ(Render(path), line) << std::string(path.begin(), path.end());
    EXPECT_EQ(RenderReferencePath(klass_, u"m:0002:name_index;", u"> "), u"> Method: main, name_index");
}

TEST_F(ReferencesTest, PathsThatCannotBeRenderedAreShownAsTheyStand) {
    klass_.Fields().push_back(std::make_unique<field_info>(nullptr, pool(), 0, 999, kT));  // a name without text
    const std::u16string_view bad[] = {
        u"m:0003:name_index;",            // beyond the method count
        u"f:0002:name_index;",            // a name index outside the pool
        u"m:00G0:name_index;",            // no hex number
        u"m::name_index;",                // no digits at all
        u"m:0000;",                       // a member without a following piece
        u"m:0000:",                       // ends before its ";"
        u"m:0000:a:0000:Code:bc:00000005",
        u"m:0000:a:0000:Code:bc:1:",
        u"bc:100000000;",                 // beyond 32 bits
        u"g:interfaces:X;",
        u"g:super_class:0;",
        u"a:0001:inner_classes:0000:inner_name_index:",
        u"a:0001:inner_classes:;",
        u"exception_table:0001;",
        u"c:;",
        u"",
    };
    for (auto path : bad) {
        EXPECT_EQ(Render(path), std::nullopt) << std::string(path.begin(), path.end());
        EXPECT_EQ(ReferenceRowText(klass_, path), path);
    }
}

// Code whose instructions cannot all be decoded is searched up to its first undecodable
// instruction, wherever the Code attribute is; every other place is still found, and the list ends
// with a row that names the member and the offset where its code could not be searched.
TEST_F(ReferencesTest, UndecodableCodeIsSearchedUpToItsFaultAndTheRestStillFound) {
    const auto all = Find(kT);
    ASSERT_TRUE(all);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> code;
        unsigned fault;          // the offset of the first bytes that do not decode
        std::vector<unsigned> hits;  // the ldc of T before them
    } cases[] = {
        {"undefined opcode", {0xCB}, 0, {}},
        {"ldc_w cut off by the end", {0x12, kT, 0x13, 0x00}, 2, {0}},
        {"invokeinterface cut off", {0xB9, 0x00, kT, 0x01}, 0, {}},
        {"wide as the last byte", {0x12, kT, 0x00, 0xC4}, 3, {0}},
        {"wide iadd", {0xC4, 0x60, 0x00, 0x00}, 0, {}},
        {"tableswitch high < low", {0xAA, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 0, {}},
        {"tableswitch header cut off", {0x12, kT, 0xAA, 0x00, 0, 0, 0, 0, 0, 0}, 2, {0}},
        {"lookupswitch with -1 pairs", {0xAB, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0, {}},
        {"lookupswitch whose pair is missing", {0xAB, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 1}, 0, {}},
        {"a hit after the fault is not found", {0x12, kT, 0xCB, 0x12, kT}, 2, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Method f's code, then the Code attribute inside method g's Code attribute.
        struct Where {
            CAttrCode* code;
            std::u16string place;
        } where[] = {
            {klass_.Methods()[1]->Attributes()[0]->BodyAs<CAttrCode>(), u"m:0001:a:0000:Code:"},
            {klass_.Methods()[0]->Attributes()[1]->BodyAs<CAttrCode>()->Attributes()[2]->BodyAs<CAttrCode>(),
             u"m:0000:a:0001:Code:a:0002:Code:"},
        };
        for (Where& w : where) {
            auto good = std::exchange(w.code->Code(), c.code);
            // The places as before, with the bytecode places of this code as its bytes now give them.
            const std::u16string bytecode = w.place + u"bc:";
            auto is_bytecode = [&](const std::u16string& path) { return path.starts_with(bytecode); };
            const auto first = std::find_if(all->begin(), all->end(), is_bytecode);
            ASSERT_NE(first, all->end());
            Paths expected(all->begin(), first);
            for (unsigned offset : c.hits) expected.push_back(bytecode + Hex(offset, 8) + u";");
            std::copy_if(first, all->end(), std::back_inserter(expected), [&](const auto& path) { return !is_bytecode(path); });
            const std::u16string unsearched = bytecode + Hex(c.fault, 8) + u";";

            auto found = FindReferences(klass_, kT);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->places, expected);
            EXPECT_EQ(found->unsearched, Paths{unsearched});
            EXPECT_EQ(ReferencesCaption(found), u"References (" + Decimal(expected.size()) + u", 1 not searched)");
            // The list: every place, then the row of the code that could not be searched.
            std::vector<ReferenceRow> rows = ReferenceRows(klass_, *found);
            ASSERT_EQ(rows.size(), expected.size() + 1);
            EXPECT_EQ(rows.back().path, unsearched);
            EXPECT_EQ(rows.back().text, u"Not searched (cannot be decoded from here): " + *Render(unsearched));
            EXPECT_TRUE(rows.back().text.find(w.place.starts_with(u"m:0001") ? u"Method: f," : u"Method: g,") !=
                        std::u16string::npos);
            // An index used nowhere: no place, and still the code that could not be searched.
            auto none = FindReferences(klass_, 42);
            ASSERT_TRUE(none);
            EXPECT_EQ(none->places, Paths{});
            EXPECT_EQ(none->unsearched, Paths{unsearched});
            w.code->Code() = good;
        }
    }
    // Two codes that cannot be decoded: both are named, in the order of the search.
    auto& f = *klass_.Methods()[1]->Attributes()[0]->BodyAs<CAttrCode>();
    auto& g = *klass_.Methods()[0]->Attributes()[1]->BodyAs<CAttrCode>();
    f.Code() = {0xCB};
    g.Code() = {0x12, kT, 0xCC};
    auto found = FindReferences(klass_, kT);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->unsearched, (Paths{u"m:0000:a:0001:Code:bc:00000002;", u"m:0001:a:0000:Code:bc:00000000;"}));
    EXPECT_EQ(ReferencesCaption(found), u"References (" + Decimal(found->places.size()) + u", 2 not searched)");
}

TEST_F(ReferencesTest, EditedAttributeNameChangesWhatIsSearched) {
    // The Signature attribute of field 1 renamed to SourceFile: still one value, now "SourceFile".
    klass_.Fields()[1]->Attributes()[1]->SetNameIndex(Name(u"SourceFile"));
    auto paths = Find(kT);
    ASSERT_TRUE(paths);
    EXPECT_NE(std::find(paths->begin(), paths->end(), u"f:0001:a:0001:SourceFile;"), paths->end());
    // Renamed to Code: a body of the wrong class, whose value is no longer found.
    klass_.Fields()[1]->Attributes()[1]->SetNameIndex(Name(u"Code"));
    paths = Find(kT);
    ASSERT_TRUE(paths);
    EXPECT_EQ(std::count_if(paths->begin(), paths->end(), [](const auto& p) { return p.starts_with(u"f:0001:a:0001"); }),
              0);
}

// The pool indexes of the newer kinds are found; a MethodHandle's kind and the bootstrap position
// of Dynamic and InvokeDynamic are not pool indexes, even when they hold the searched number.
TEST(ReferencesOfNewerKinds, OnlyPoolIndexesAreFound) {
    test::PoolBuilder b;
    const std::uint16_t searched = b.Utf8(u"T");
    ASSERT_EQ(searched, 1);
    const std::uint16_t other = b.Utf8(u"()V");
    const std::uint16_t handle = b.MethodHandle(1, searched);
    b.MethodHandle(1, other);
    const std::uint16_t type = b.MethodType(u"()V");
    b.Add(std::make_unique<CONSTANT_U16_info>(nullptr, kTagMethodType, searched));
    const std::uint16_t indy = b.Pair(kTagInvokeDynamic, searched, searched);
    b.Pair(kTagDynamic, searched, other);
    const std::uint16_t module = b.U16(kTagModule, searched);
    const std::uint16_t package = b.U16(kTagPackage, searched);
    CClassFile klass(nullptr);
    klass.Pool() = std::move(b.pool());
    klass.SetThisClass(other);
    klass.SetSuperClass(other);
    auto c = [](std::uint16_t n, std::u16string_view field) { return u"c:" + Hex(n, 4) + u":" + std::u16string(field); };
    auto found = FindReferences(klass, searched);
    ASSERT_TRUE(found);
    const Paths* paths = &found->places;
    EXPECT_EQ(*paths, (Paths{c(handle, u"reference_index;"), c(type + 1, u"descriptor_index;"),
                             c(indy, u"name_and_type_index;"), c(module, u"name_index;"), c(package, u"name_index;")}));
    for (const auto& path : *paths) EXPECT_TRUE(RenderReferencePath(klass, path)) << std::string(path.begin(), path.end());
}

TEST(ReferencesCaption, CountsOrError) {
    EXPECT_EQ(ReferencesCaption(References{}), u"References (0)");
    EXPECT_EQ(ReferencesCaption(References{Paths(123), {}}), u"References (123)");
    EXPECT_EQ(ReferencesCaption(References{Paths(3), Paths(2)}), u"References (3, 2 not searched)");
    EXPECT_EQ(ReferencesCaption(std::nullopt), u"References (error)");
}

// Where each kind of path leads in the window; paths that name no place lead nowhere.
TEST(ReferencePlaceOf, PagesAndWhatToSelect) {
    // A place as text: its page, then each part it names.
    auto describe = [](const ReferencePlace& place) {
        static const char* const kPages[] = {"overview", "pool", "fields", "methods"};
        std::string text = kPages[static_cast<int>(place.page)];
        auto part = [&](const char* name, const auto& value) {
            if (value) text += std::string(" ") + name + " " + std::to_string(*value);
        };
        part("constant", place.constant);
        part("interface", place.interface);
        if (!place.header_field.empty()) text += " " + std::string(place.header_field.begin(), place.header_field.end());
        part("member", place.member);
        part("attribute", place.attribute);
        part("offset", place.code_offset);
        return text;
    };
    const std::pair<std::u16string_view, const char*> cases[] = {
        {u"c:0007:class_index;", "pool constant 7"},
        {u"c:FFFF:name_index;", "pool constant 65535"},
        {u"g:super_class;", "overview super_class"},
        {u"g:this_class;", "overview this_class"},
        {u"g:interfaces:00000002;", "overview interface 2"},
        {u"a:0003:inner_classes:0000:inner_name_index;", "overview attribute 3"},
        {u"a:000A:attribute_name_index;", "overview attribute 10"},
        {u"f:0001:name_index;", "fields member 1"},
        {u"f:0000:a:0001:ConstantValue;", "fields member 0 attribute 1"},
        {u"m:0002:descriptor_index;", "methods member 2"},
        {u"m:0002:a:0000:Code:bc:0000001F;", "methods member 2 attribute 0 offset 31"},
        {u"m:0002:a:0000:Code:exception_table:0001:catch_type;", "methods member 2 attribute 0"},
        // The bytecode of a Code attribute inside the Code attribute: its attribute only.
        {u"m:0000:a:0001:Code:a:0002:Code:bc:00000000;", "methods member 0 attribute 1"},
        {u"c:10000:name_index;", nullptr},
        {u"c:;", nullptr},
        {u"g:interfaces:X;", nullptr},
        {u"g:super_class", nullptr},
        {u"m:00G0:name_index;", nullptr},
        {u"m:0000:a:;", nullptr},
        {u"bc:00000005;", nullptr},
        {u"", nullptr},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        auto place = ReferencePlaceOf(path);
        ASSERT_EQ(place.has_value(), expected != nullptr);
        if (place) {
            EXPECT_EQ(describe(*place), expected);
        }
    }
}

}  // namespace
}  // namespace vel
