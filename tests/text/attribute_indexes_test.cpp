// The constant pool indexes read from the raw bodies of BootstrapMethods, StackMapTable and the
// other attributes kept byte for byte: their places and labels, and the bodies that do not parse.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/attribute_indexes.h"

namespace vel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Local copy of one entry that HeldIndexes gives back, with the equality and printing the checks
// need. Equality covers place, label and index together, so a right index under a wrong label
// still fails.
struct Held {
    std::u16string place;
    std::u16string label;
    std::uint16_t index;
    bool operator==(const Held&) const = default;
};

// Found by gtest through the argument's namespace when a comparison fails. Each char16_t is
// narrowed to a char, which keeps the text readable because the places and labels here are plain
// ASCII.
void PrintTo(const Held& h, std::ostream* out) {
    *out << std::string(h.place.begin(), h.place.end()) << " / " << std::string(h.label.begin(), h.label.end())
         << " = " << h.index;
}

struct IndexCase {
    const char* name;
    std::u16string attribute;
    Bytes body;
    // No value means that HeldIndexes gives no result for the body; an empty vector means that the
    // body parsed and holds no index. PermittedSubclasses with a count of 0 is the second case.
    std::optional<std::vector<Held>> held;
};

// Shows the case by its name in test output; without this overload gtest would fall back to
// dumping the bytes of the struct.
void PrintTo(const IndexCase& c, std::ostream* out) { *out << c.name; }

class AttributeIndexes : public testing::TestWithParam<IndexCase> {};

TEST_P(AttributeIndexes, PlacesLabelsAndIndexes) {
    const IndexCase& c = GetParam();
    auto held = HeldIndexes(c.attribute, c.body);
    // Both sides must agree on having a value before either is dereferenced. After this check, the
    // return below covers the cases where neither has one.
    ASSERT_EQ(held.has_value(), c.held.has_value());
    if (!held) return;
    std::vector<Held> got;
    // Copies entry by entry in the order returned, so the final comparison also checks order and
    // repeats: the bootstrap case expects index 35 twice, under arguments 0 and 2.
    for (const auto& h : *held) got.push_back({h.place, h.label, h.index});
    EXPECT_EQ(got, *c.held);
}

// In the stack map case, frame type 64 + 2 carries one stack item: tag 7 with bytes 0, 12 gives
// entries[1].stack[0] = 12. Frame 253 adds two locals, and the int at position 0 holds no index
// but still counts, so the Object is locals[1]. The Uninitialized local's two bytes are a code
// offset and are not reported. MethodParameters starts with a one-byte count, and its name index 0
// is reported like any other.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeIndexes,
    testing::Values(
        IndexCase{"bootstrap_methods",
                  u"BootstrapMethods",
                  {0, 2, 0, 28, 0, 3, 0, 35, 0, 36, 0, 35, 0, 39, 0, 0},
                  std::vector<Held>{
                      {u"bootstrap_methods:0000:bootstrap_method_ref;", u"bootstrap_methods[0].bootstrap_method_ref", 28},
                      {u"bootstrap_methods:0000:bootstrap_arguments:0000;", u"bootstrap_methods[0].bootstrap_arguments[0]", 35},
                      {u"bootstrap_methods:0000:bootstrap_arguments:0001;", u"bootstrap_methods[0].bootstrap_arguments[1]", 36},
                      {u"bootstrap_methods:0000:bootstrap_arguments:0002;", u"bootstrap_methods[0].bootstrap_arguments[2]", 35},
                      {u"bootstrap_methods:0001:bootstrap_method_ref;", u"bootstrap_methods[1].bootstrap_method_ref", 39}}},
        IndexCase{"bootstrap_methods_cut", u"BootstrapMethods", {0, 1, 0, 28, 0, 2, 0, 35}, std::nullopt},
        IndexCase{"nest_host", u"NestHost", {0, 9}, std::vector<Held>{{u"NestHost;", u"NestHost", 9}}},
        IndexCase{"nest_host_with_extra_byte", u"NestHost", {0, 9, 0}, std::nullopt},
        IndexCase{"module_main_class", u"ModuleMainClass", {1, 0}, std::vector<Held>{{u"ModuleMainClass;", u"ModuleMainClass", 256}}},
        IndexCase{"nest_members", u"NestMembers", {0, 2, 0, 4, 0, 5},
                  std::vector<Held>{{u"NestMembers:0000;", u"NestMembers[0]", 4}, {u"NestMembers:0001;", u"NestMembers[1]", 5}}},
        IndexCase{"permitted_subclasses_empty", u"PermittedSubclasses", {0, 0}, std::vector<Held>{}},
        IndexCase{"module_packages", u"ModulePackages", {0, 1, 0, 11},
                  std::vector<Held>{{u"ModulePackages:0000;", u"ModulePackages[0]", 11}}},
        IndexCase{"method_parameters", u"MethodParameters", {2, 0, 7, 0, 0x10, 0, 0, 0x80, 0x00},
                  std::vector<Held>{{u"parameters:0000:name_index;", u"parameters[0].name_index", 7},
                                    {u"parameters:0001:name_index;", u"parameters[1].name_index", 0}}},
        IndexCase{"record",
                  u"Record",
                  {0, 1, 0, 3, 0, 4, 0, 1, 0, 20, 0, 0, 0, 2, 0, 21},
                  std::vector<Held>{{u"components:0000:name_index;", u"components[0].name_index", 3},
                                    {u"components:0000:descriptor_index;", u"components[0].descriptor_index", 4},
                                    {u"components:0000:attributes:0000;", u"components[0].attributes[0]", 20}}},
        // same; same_locals_1_stack_item with an Object; chop; append of int and Object;
        // full_frame with an Uninitialized local and an Object on the stack
        IndexCase{"stack_map_table",
                  u"StackMapTable",
                  {0, 5, 3, 64 + 2, 7, 0, 12, 249, 0, 4, 253, 0, 1, 1, 7, 0, 13,
                   255, 0, 9, 0, 1, 8, 0, 0, 0, 1, 7, 0, 14},
                  std::vector<Held>{{u"entries:0001:stack:0000;", u"entries[1].stack[0]", 12},
                                    {u"entries:0003:locals:0001;", u"entries[3].locals[1]", 13},
                                    {u"entries:0004:stack:0000;", u"entries[4].stack[0]", 14}}},
        IndexCase{"stack_map_reserved_frame_type", u"StackMapTable", {0, 1, 200}, std::nullopt},
        IndexCase{"stack_map_unknown_type", u"StackMapTable", {0, 1, 64, 9}, std::nullopt},
        IndexCase{"other_attribute", u"Module", {0, 0}, std::nullopt}));

}  // namespace
}  // namespace vel
