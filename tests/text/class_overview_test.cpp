// The texts of the Overview page and of the member details.

#include <gtest/gtest.h>

#include "model/attribute_bodies.h"
#include "model/class_file.h"
#include "text/class_overview.h"
#include "text/member_details.h"

namespace vel {
namespace {

// A class built in memory: its pool holds the entries a test adds.
class OverviewTest : public testing::Test {
protected:
    // Returns the new entry's index, which lets the helpers below nest: an entry that refers to
    // another is added after it.
    std::uint16_t Add(std::unique_ptr<cp_info> entry) { return AppendConstant(klass_.Pool(), std::move(entry)); }
    std::uint16_t Utf8(std::u16string_view text) { return Add(std::make_unique<CONSTANT_Utf8_info>(text, nullptr)); }
    // For entries made of a tag and one index, such as Class and String. The value is stored
    // unchecked here, so tests can point it at a slot that does not exist.
    std::uint16_t U16(std::uint8_t tag, std::uint16_t value) {
        return Add(std::make_unique<CONSTANT_U16_info>(nullptr, tag, value));
    }
    // Takes two slots, first the Utf8 and then the Class, which matters where a test counts the
    // pool.
    std::uint16_t Class(std::u16string_view name) { return U16(kTagClass, Utf8(name)); }
    // The body is left empty because the overview lists attributes by name. The index may point to
    // an entry of the wrong kind.
    void AddAttribute(std::uint16_t name_index) {
        klass_.Attributes().push_back(std::make_unique<attribute_info>(
            nullptr, &klass_.Pool(), name_index, std::make_unique<CAttrUnknown>(nullptr, std::span<const std::uint8_t>())));
    }

    // Never loaded from a file, so fields a test does not set keep their initial values; the magic
    // of 00000000 expected below comes from that.
    CClassFile klass_{nullptr};
};

// The pool count of 11 adds up as slot 0, two entries each for p/A and java/lang/Object, the
// String, two slots for the Long, two for java/lang/Runnable and one for Deprecated.
TEST_F(OverviewTest, HeaderTextsNamesAndCounts) {
    klass_.SetMinorVersion(3);
    klass_.SetMajorVersion(61);
    klass_.SetAccessFlags(0x0021);
    klass_.SetThisClass(Class(u"p/A"));
    klass_.SetSuperClass(Class(u"java/lang/Object"));
    // A valid entry of the wrong kind. It leads to the Utf8 text p/A in slot 1, but as an
    // interface or an attribute name it must give the error text.
    const std::uint16_t text = U16(kTagString, 1);
    Add(std::make_unique<CONSTANT_U32U32_info>(nullptr, kTagLong, 0, 5));
    // One good index, then a wrong kind, 0 and one outside the pool. The broken ones still count
    // and keep their places in the list.
    klass_.Interfaces() = {Class(u"java/lang/Runnable"), text, 0, 999};
    AddAttribute(Utf8(u"Deprecated"));
    AddAttribute(text);

    ClassOverview overview = MakeClassOverview(klass_);
    EXPECT_EQ(overview.magic, u"00000000");
    EXPECT_EQ(overview.minor_version, u"3");
    EXPECT_EQ(overview.major_version, u"61");
    EXPECT_EQ(overview.access_flags, u"public super");
    EXPECT_EQ(overview.this_class, u"p/A");
    EXPECT_EQ(overview.super_class, u"java/lang/Object");
    // Slot 0 and the slot after the Long count.
    EXPECT_EQ(overview.constant_pool_count, u"11");
    EXPECT_EQ(overview.interfaces_count, u"4");
    EXPECT_EQ(overview.interfaces,
              (std::vector<std::u16string>{u"java/lang/Runnable", kTextError, kTextError, kTextError}));
    EXPECT_EQ(overview.fields_count, u"0");
    EXPECT_EQ(overview.methods_count, u"0");
    EXPECT_EQ(overview.attributes_count, u"2");
    EXPECT_EQ(overview.attributes, (std::vector<std::u16string>{u"Deprecated", kTextError}));
}

TEST_F(OverviewTest, SuperClassZeroAndThisClassOnAStringEntry) {
    // The String leads to a well-formed class name, so the error expected below comes from the
    // entry's kind. The super class is left unset and, unlike a broken index, reads as no super
    // class.
    klass_.SetThisClass(U16(kTagString, Utf8(u"p/A")));
    ClassOverview overview = MakeClassOverview(klass_);
    EXPECT_EQ(overview.super_class, u"no super class");
    EXPECT_EQ(overview.this_class, kTextError);
    // Here the entry is a Class, but its own name index 1000 leads nowhere; that second step must
    // give the error text as well.
    EXPECT_EQ(ClassNameText(klass_.Pool(), U16(kTagClass, 1000)), kTextError);
}

TEST_F(OverviewTest, MemberDetailsAndTheirErrorTexts) {
    const std::uint16_t name = Utf8(u"main");
    const std::uint16_t descriptor = Utf8(u"([Ljava/lang/String;)V");
    const std::uint16_t klass = Class(u"p/A");
    struct Case {
        std::uint16_t flags, name_index, descriptor_index;
        // Decides how shared bits are read: 0x0040 is volatile in the kOther form and bridge in
        // the kMethod form, as two cases with the same name and descriptor show.
        FlagsForm form;
        MemberDetails details;
    };
    // The parts fail separately: a bad name leaves the descriptor readable, and (X)V is still
    // shown as descriptor text. The declaration needs both parts, so either failure turns it into
    // the error text.
    const Case cases[] = {
        {0x0009, name, descriptor, FlagsForm::kMethod,
         {u"main", u"([Ljava/lang/String;)V", u"public static", u"public static void main(java.lang.String[])"}},
        {0x0040, name, Utf8(u"I"), FlagsForm::kOther, {u"main", u"I", u"volatile", u"volatile int main"}},
        {0x0040, name, Utf8(u"I"), FlagsForm::kMethod, {u"main", u"I", u"bridge", u"bridge int main"}},
        {0, klass, descriptor, FlagsForm::kMethod, {kTextError, u"([Ljava/lang/String;)V", u"", kTextError}},
        {0, name, Utf8(u"(X)V"), FlagsForm::kMethod, {u"main", u"(X)V", u"", kTextError}},
        {0, name, 0, FlagsForm::kOther, {u"main", kTextError, u"", kTextError}},
    };
    for (const Case& c : cases) {
        // Methods and fields are both held by field_info here, so the form passed along is what
        // tells them apart.
        field_info member(nullptr, &klass_.Pool(), c.flags, c.name_index, c.descriptor_index);
        MemberDetails details = MakeMemberDetails(klass_.Pool(), member, c.form);
        EXPECT_EQ(details.name, c.details.name);
        EXPECT_EQ(details.descriptor, c.details.descriptor);
        EXPECT_EQ(details.access_flags, c.details.access_flags);
        EXPECT_EQ(details.declaration, c.details.declaration);
    }
}

// A member list row: the name with the descriptor's types; the name and the descriptor as it stands
// when that is no descriptor; the name alone without a descriptor text; the error text without a
// name.
TEST_F(OverviewTest, MemberRowsTellOverloadsApart) {
    const std::uint16_t name = Utf8(u"abbreviate");
    // Class names are cut to their last part, so java.lang.String becomes String and the parameter
    // lists tell overloads apart. A descriptor index leading to a Class entry counts as no
    // descriptor text, while a name index leading to one gives the error text.
    const struct {
        std::uint16_t name_index, descriptor_index;
        std::u16string_view row;
    } cases[] = {
        {name, Utf8(u"(Ljava/lang/String;I)Ljava/lang/String;"), u"abbreviate(String, int)"},
        {name, Utf8(u"(Ljava/lang/String;II)Ljava/lang/String;"), u"abbreviate(String, int, int)"},
        {name, Utf8(u"Ljava/lang/String;"), u"abbreviate : String"},
        {name, Utf8(u"(X)V"), u"abbreviate (X)V"},
        {name, 0, u"abbreviate"},
        {name, Class(u"p/A"), u"abbreviate"},
        {Class(u"p/A"), Utf8(u"()V"), kTextError},
        {999, Utf8(u"()V"), kTextError},
    };
    for (const auto& c : cases) {
        field_info member(nullptr, &klass_.Pool(), 0, c.name_index, c.descriptor_index);
        EXPECT_EQ(MemberRowText(klass_.Pool(), member), c.row);
    }
}

}  // namespace
}  // namespace vel
