// The readable lines of StackMapTable, MethodParameters, Record and Module bodies, as the attribute
// text shows them: every frame type and verification type, flags with and without words, entries
// that are missing, and bodies that are cut short, run on or hold an unknown tag.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/attribute_types.h"
#include "pool_builder.h"
#include "text/attribute_text.h"
#include "text/readable_attribute_view.h"

namespace vel {
namespace {

using Lines = std::vector<std::u16string>;

// A case runs through both the view and the attribute text. An empty list can stand for failure
// because a body that does parse yields at least its count or header line, as the empty
// StackMapTable shows with "number_of_entries: 0".
struct ViewCase {
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // letters, digits and underscores, or gtest rejects the suite.
    const char* label;
    std::u16string_view name;
    // The bytes that follow an attribute's name index and length in a class file. Numbers of
    // several bytes stand with the high byte first, so 1, 0 is 256.
    std::vector<std::uint8_t> body;
    Lines lines;  // empty: the body does not parse
};

// gtest finds this by the type of its argument when it prints a parameter; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.label; }

// The pool every case refers to, with its indexes fixed.
class ReadableView : public testing::TestWithParam<ViewCase> {
protected:
    // The bodies below name pool entries by number, so the order of these calls is part of the
    // test data. An entry that refers to a name takes two slots: the first call puts the text at 1
    // and returns 2 for the class. A fatal failure here also keeps the test body from running
    // against shifted indexes.
    void SetUp() override {
        ASSERT_EQ(b_.Class(u"java/lang/String"), 2);
        ASSERT_EQ(b_.Utf8(u"x"), 3);
        ASSERT_EQ(b_.Utf8(u"I"), 4);
        ASSERT_EQ(b_.Utf8(u"Signature"), 5);
        ASSERT_EQ(b_.Utf8(u"Ljava/util/List<Ljava/lang/String;>;"), 6);
        ASSERT_EQ(b_.Utf8(u"Deprecated"), 7);
        // The inner call runs first and takes 8, so the module entry that points to it becomes 9.
        ASSERT_EQ(b_.U16(kTagModule, b_.Utf8(u"demo.app")), 9);
        ASSERT_EQ(b_.U16(kTagModule, b_.Utf8(u"java.base")), 11);
        ASSERT_EQ(b_.Utf8(u"17"), 12);
        ASSERT_EQ(b_.U16(kTagPackage, b_.Utf8(u"demo/m")), 14);
        ASSERT_EQ(b_.Class(u"java/lang/Runnable"), 16);
        ASSERT_EQ(b_.Class(u"demo/m/Task"), 18);
    }

    // gtest makes a new fixture for each case, so what one case adds to the pool cannot move the
    // indexes of another.
    test::PoolBuilder b_;
};

TEST_P(ReadableView, LinesOfTheBody) {
    const ViewCase& c = GetParam();
    // Asked by name alone, so it holds for the malformed bodies too.
    ASSERT_TRUE(HasReadableView(c.name));
    auto lines = ReadableViewLines(c.name, c.body, b_.pool());
    // The attribute text shows the same lines, or the mismatch line for a body it cannot read.
    attribute_info attribute(nullptr, &b_.pool(), b_.Utf8(c.name), std::make_unique<CAttrUnknown>(nullptr, c.body));
    // The attribute holds its body as an unparsed CAttrUnknown, so this call has only the name and
    // the raw bytes to get the readable lines from.
    auto shown = AttributeLines(attribute, b_.pool());
    if (c.lines.empty()) {
        // A body that breaks off halfway must give no result at all, not the lines read up to
        // there: the full frame that announces two locals and holds one yields nothing.
        EXPECT_FALSE(lines);
        EXPECT_EQ(shown, Lines{u"#ERROR# Attribute name or type mismatch"});
        return;
    }
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, c.lines);
    EXPECT_EQ(shown, c.lines);
}

// In the first body the frame tags carry numbers of their own: 66 - 64 gives offset_delta 2, 251 -
// 249 gives 2 chopped locals, 253 - 251 gives 2 appended ones. The extended forms 247 and 251 read
// the delta from two bytes, so 1, 0 is 256. An index without an entry, such as 99, shows as
// ##ERROR## and the rest still parses, while index 0 for a parameter name or a module version
// shows as NULL. An unknown tag, an early end or a byte left over rejects the whole body.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ReadableView,
    testing::Values(
        ViewCase{"stack_map_every_frame_and_type",
                 u"StackMapTable",
                 {0, 7,
                  3,                                   // same
                  64 + 2, 7, 0, 2,                     // same_locals_1_stack_item, an Object
                  249, 0, 4,                           // chop 2
                  253, 0, 1, 1, 7, 0, 99,              // append int and an Object of no entry
                  255, 0, 9, 0, 5, 8, 0, 0x10, 0, 2, 3, 4, 0, 1, 6,  // full
                  247, 0, 0x12, 5,                     // same_locals_1_stack_item extended, null
                  251, 1, 0},                          // same extended
                 {u"number_of_entries: 7",
                  u"entries[0] : same_frame 3, offset_delta 3",
                  u"entries[1] : same_locals_1_stack_item_frame 66, offset_delta 2",
                  u"entries[1].stack[0] : class java/lang/String",
                  u"entries[2] : chop_frame 249, offset_delta 4, chopped 2",
                  u"entries[3] : append_frame 253, offset_delta 1",
                  u"entries[3].locals[0] : int",
                  u"entries[3].locals[1] : class ##ERROR##",
                  u"entries[4] : full_frame 255, offset_delta 9",
                  u"entries[4].locals[0] : uninitialized 00000010",
                  u"entries[4].locals[1] : top",
                  u"entries[4].locals[2] : float",
                  u"entries[4].locals[3] : double",
                  u"entries[4].locals[4] : long",
                  u"entries[4].stack[0] : uninitialized_this",
                  u"entries[5] : same_locals_1_stack_item_frame_extended 247, offset_delta 18",
                  u"entries[5].stack[0] : null",
                  u"entries[6] : same_frame_extended 251, offset_delta 256"}},
        ViewCase{"stack_map_empty", u"StackMapTable", {0, 0}, {u"number_of_entries: 0"}},
        ViewCase{"stack_map_reserved_frame_type", u"StackMapTable", {0, 1, 200}, {}},
        ViewCase{"stack_map_unknown_verification_type", u"StackMapTable", {0, 1, 64, 9}, {}},
        ViewCase{"stack_map_cut_in_a_full_frame", u"StackMapTable", {0, 1, 255, 0, 1, 0, 2, 1}, {}},
        ViewCase{"stack_map_trailing_byte", u"StackMapTable", {0, 1, 3, 0}, {}},
        ViewCase{"method_parameters",
                 u"MethodParameters",
                 {3, 0, 3, 0, 0x10, 0, 0, 0x10, 0x00, 0, 4, 0x80, 0x01},
                 {u"parameters_count: 3", u"parameters[0] : x, flags 0x0010 final", u"parameters[1] : NULL, flags 0x1000 synthetic",
                  u"parameters[2] : I, flags 0x8001 mandated"}},
        ViewCase{"method_parameters_cut", u"MethodParameters", {2, 0, 3, 0, 0}, {}},
        ViewCase{"record",
                 u"Record",
                 {0, 2, 0, 3, 0, 4, 0, 0,                                   // x, I, no attributes
                  0, 3, 0, 6, 0, 3,                                         // three attributes:
                  0, 5, 0, 0, 0, 2, 0, 6,                                   // its Signature
                  0, 7, 0, 0, 0, 0,                                         // Deprecated
                  0, 5, 0, 0, 0, 3, 1, 2, 3},                               // a Signature of 3 bytes
                 {u"components_count: 2", u"components[0] : x, descriptor I, attributes 0",
                  u"components[1] : x, descriptor Ljava/util/List<Ljava/lang/String;>;, attributes 3",
                  u"components[1].attributes[0] : Signature : Ljava/util/List<Ljava/lang/String;>;",
                  u"components[1].attributes[1] : Deprecated, 0 bytes",
                  u"components[1].attributes[2] : Signature, 3 bytes"}},
        ViewCase{"record_attribute_past_the_end", u"Record", {0, 1, 0, 3, 0, 4, 0, 1, 0, 7, 0, 0, 0, 9, 1}, {}},
        ViewCase{"module",
                 u"Module",
                 {0, 9, 0, 0x20, 0, 0,                                      // demo.app, open, no version
                  0, 2, 0, 11, 0x80, 0x00, 0, 12, 0, 9, 0, 0x60, 0, 0,      // requires
                  0, 1, 0, 14, 0, 0, 0, 0,                                  // exports to everyone
                  0, 1, 0, 14, 0x10, 0x00, 0, 2, 0, 11, 0, 9,               // opens to two
                  0, 1, 0, 16,                                              // uses
                  0, 1, 0, 16, 0, 2, 0, 18, 0, 2},                          // provides with two
                 {u"module : demo.app, flags 0x0020 open, version NULL",
                  u"requires[0] : java.base, flags 0x8000 mandated, version 17",
                  u"requires[1] : demo.app, flags 0x0060 transitive static_phase, version NULL",
                  u"exports[0] : demo/m, flags 0x0000",
                  u"opens[0] : demo/m, flags 0x1000 synthetic, to java.base, demo.app",
                  u"uses[0] : java/lang/Runnable",
                  u"provides[0] : java/lang/Runnable, with demo/m/Task, java/lang/String"}},
        ViewCase{"module_without_directives", u"Module", {0, 9, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                 {u"module : demo.app, flags 0x0000, version 17"}},
        ViewCase{"module_cut_in_provides", u"Module", {0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 16, 0, 2, 0, 18},
                 {}}),
    [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.label); });

TEST(ReadableViewKinds, OnlyTheLongAndNestedRawKindsHaveOne) {
    test::PoolBuilder b;
    // StackMap is the start of the name StackMapTable, so a comparison by prefix would fail here.
    for (std::u16string_view name : {u"BootstrapMethods", u"NestHost", u"NestMembers", u"PermittedSubclasses",
                                     u"ModulePackages", u"ModuleMainClass", u"StackMap", u"Code"}) {
        EXPECT_FALSE(HasReadableView(name));
        // The same two zero bytes give StackMapTable its "number_of_entries: 0", so the refusal
        // here has to come from the name and not from the bytes.
        EXPECT_FALSE(ReadableViewLines(name, std::vector<std::uint8_t>{0, 0}, b.pool()));
    }
}

}  // namespace
}  // namespace vel
