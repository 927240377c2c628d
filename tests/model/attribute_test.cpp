/*
 * Tests reading, writing, creating and removing attributes, along with the stack map frames,
 * members and local variables that use the same pool. Most tests build bytes by hand, parse them
 * with the fixture's Read, and compare what Written returns with the input. Names are found
 * through pool indexes, so the fixture's pool decides which kind each attribute becomes. The log
 * is shared by all steps of a test, so tests that compare its whole text clear it first.
 */
#include <gtest/gtest.h>

#include "class_bytes.h"
#include "model/attribute_types.h"
#include "model/field_info.h"

namespace vel {
namespace {

using test::Bytes;

// Index i (from 1) of the pool holds the Utf8 names[i - 1].
ConstantPool PoolOf(std::initializer_list<const char16_t*> names) {
    // The empty slot 0 makes the first name land at index 1, as in a class file.
    ConstantPool pool;
    pool.emplace_back();
    for (const char16_t* name : names) pool.push_back(std::make_unique<CONSTANT_Utf8_info>(name, nullptr));
    return pool;
}

// The buffer is exactly Size() bytes long, so comparing the result with the expected bytes checks
// Size and Write together.
std::vector<std::uint8_t> Written(const CDynamicStruct& object) {
    std::vector<std::uint8_t> out(object.Size());
    EXPECT_TRUE(object.Write(out));
    return out;
}

// The tests use the name indexes as plain numbers, so a new name belongs at the end of the list;
// inserting one earlier would change the kind of the attributes they build. The pool and log
// belong to the fixture and outlive the attributes a test makes, which are given pointers to both.
class AttributeTest : public ::testing::Test {
protected:
    // 1 Code, 2 Deprecated, 3 SourceDebugExtension, 4 LocalVariableTypeTable, 5 code, 6 StackMap,
    // 7 LineNumberTable, 8 SourceFile, 9 Exceptions, 10 InnerClasses, 11 LocalVariableTable,
    // 12 EnclosingMethod, 13 Synthetic
    ConstantPool pool = PoolOf({u"Code", u"Deprecated", u"SourceDebugExtension", u"LocalVariableTypeTable", u"code",
                                u"StackMap", u"LineNumberTable", u"SourceFile", u"Exceptions", u"InnerClasses",
                                u"LocalVariableTable", u"EnclosingMethod", u"Synthetic"});
    CLogMemory log;

    // Turns the error flag into a null result, so a test can check success and failure by the
    // pointer alone.
    std::unique_ptr<attribute_info> Read(const Bytes& bytes) {
        auto attribute = std::make_unique<attribute_info>(bytes.v, &pool, &log);
        return attribute->error() ? nullptr : std::move(attribute);
    }
};

TEST_F(AttributeTest, DeprecatedIgnoresItsDeclaredLength) {
    // Deprecated with attribute_length 3, followed by a SourceFile: the list reader moves on by
    // the body's own size (0), so the three bytes are taken as the next attribute's start.
    Bytes list;
    list.u2(2).u2(2).u4(3).attribute(8, Bytes().u2(1));
    AttributeList attributes;
    std::size_t position = 0;
    ASSERT_EQ(ReadAttributeList(attributes, list.v, position, &pool, &log), std::nullopt);
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0]->Kind(), kAttrDeprecated);
    EXPECT_EQ(attributes[0]->Size(), 6u);
    // The length is written from the body, so the declared 3 becomes 0.
    EXPECT_EQ(Written(*attributes[0]), (std::vector<std::uint8_t>{0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(attributes[1]->Kind(), kAttrSourceFile);
    // The count takes 2 bytes, Deprecated 6 and SourceFile 8, so the reader stops at 16, the end
    // of the list.
    EXPECT_EQ(position, list.size());
}

// An attribute without a parser of its own keeps its body as bytes and is written back unchanged,
// with one log message. The lower-case "code" is among them because names are matched by case: it
// must not be parsed as a Code attribute.
TEST_F(AttributeTest, UnsupportedAttributesAreKeptRaw) {
    const Bytes body = Bytes().u4(0x01020304).u4(0x05060708).u2(0x090A);
    for (std::uint16_t name : {3, 4, 5}) {  // SourceDebugExtension, LocalVariableTypeTable, "code"
        log.clear();
        Bytes bytes;
        bytes.attribute(name, body);
        auto attribute = Read(bytes);
        ASSERT_TRUE(attribute);
        ASSERT_TRUE(attribute->BodyAs<CAttrUnknown>());
        EXPECT_EQ(attribute->BodyAs<CAttrUnknown>()->Bytes(), body.v);
        EXPECT_EQ(Written(*attribute), bytes.v);
        EXPECT_EQ(log.text(), "Unsupported attribute: " + std::string(Utf8At(pool, name)->String()) + "\n");
    }
}

TEST_F(AttributeTest, NameIndexMustLeadToAUtf8Entry) {
    pool.push_back(std::make_unique<CONSTANT_U16_info>(nullptr, kTagClass, 1));
    // Three ways to miss a Utf8 entry: the empty slot 0, the Class just added at index 14, and an
    // index past the end of the pool.
    for (std::size_t name : {std::size_t{0}, pool.size() - 1, std::size_t{999}}) {
        EXPECT_FALSE(Read(Bytes().attribute(static_cast<std::uint16_t>(name), Bytes().u2(1)))) << name;
    }
}

TEST_F(AttributeTest, DeclaredLengthPastTheInputFails) {
    Bytes bytes;
    // Three body bytes are declared and two follow.
    bytes.u2(8).u4(3).u2(1);
    EXPECT_FALSE(Read(bytes));
    EXPECT_FALSE(Read(Bytes().u2(8).u2(0)));  // no room for the header
}

// Each body is read, matched to its kind and written back byte for byte. Each one is then cut at
// every possible length, which must fail. Synthetic has no body, so its loop over the cuts does
// not run.
TEST_F(AttributeTest, EveryParsedKindRoundTrips) {
    Bytes code;
    code.u2(2).u2(3).u4(5).raw({0x2A, 0xB7, 0x00, 0x01, 0xB1})    // aload_0 invokespecial #1 return
        .u2(1).u2(0).u2(4).u2(4).u2(0)                              // one exception entry
        .u2(1).attribute(7, Bytes().u2(1).u2(0).u2(10));            // LineNumberTable
    Bytes stack_map;
    stack_map.u2(2)
        .u2(4).u2(2).u1(7).u2(1).u1(4).u2(0)       // Object #1, Long; empty stack
        .u2(9).u2(0).u2(1).u1(8).u2(3);            // Uninitialized at 3 on the stack
    struct Case {
        std::uint16_t name;
        Bytes body;
        AttributeKind kind;
    } cases[] = {
        {1, code, kAttrCode},
        {6, stack_map, kAttrStackMap},
        {7, Bytes().u2(2).u2(0).u2(1).u2(4).u2(2), kAttrLineNumberTable},
        {8, Bytes().u2(7), kAttrSourceFile},
        {9, Bytes().u2(2).u2(7).u2(8), kAttrExceptions},
        {10, Bytes().u2(1).u2(1).u2(2).u2(3).u2(0x19), kAttrInnerClasses},
        {11, Bytes().u2(1).u2(0).u2(5).u2(1).u2(2).u2(0), kAttrLocalVariableTable},
        {12, Bytes().u2(2).u2(3), kAttrEnclosingMethod},
        {13, Bytes(), kAttrSynthetic},
    };
    for (const auto& c : cases) {
        Bytes bytes;
        bytes.attribute(c.name, c.body);
        auto attribute = Read(bytes);
        ASSERT_TRUE(attribute) << c.name;
        EXPECT_EQ(attribute->Kind(), c.kind);
        EXPECT_EQ(attribute->Size(), bytes.size());
        EXPECT_EQ(Written(*attribute), bytes.v) << c.name;
        // Every truncation of a body that has content fails.
        for (std::size_t n = 6; n < bytes.size(); ++n) {
            Bytes cut;
            // The declared length is set to the bytes that remain. Otherwise the check of the
            // length against the input would fail first, and the body's own parser would not be
            // tested.
            cut.u2(c.name).u4(static_cast<std::uint32_t>(n - 6));
            cut.v.insert(cut.v.end(), bytes.v.begin() + 6, bytes.v.begin() + n);
            EXPECT_FALSE(Read(cut)) << c.name << " cut at " << n;
        }
    }
}

// Code bodies at their limits, built without the 6-byte attribute header. The 12 bytes of an empty
// one are max_stack, max_locals, a 4-byte code length and the two counts.
TEST_F(AttributeTest, CodeBodies) {
    // code_length 0, no exceptions, no attributes: 12 bytes
    CAttrCode empty(Bytes().u2(0).u2(0).u4(0).u2(0).u2(0).v, &pool, &log);
    EXPECT_FALSE(empty.error());
    EXPECT_EQ(empty.Size(), 12u);
    // the largest code_length does not wrap around
    CAttrCode huge(Bytes().u2(0).u2(0).u4(0xFFFFFFFF).u2(0).u2(0).u2(0).v, &pool, &log);
    // Added to the 12 fixed bytes in 32 bits, this length would wrap to 11 and seem to fit in the
    // 14 bytes given.
    EXPECT_TRUE(huge.error());
    EXPECT_EQ(huge.Size(), kInvalidSize);
    // ends right after the code
    CAttrCode no_table(Bytes().u2(0).u2(0).u4(1).u1(0xB1).v, &pool, &log);
    EXPECT_TRUE(no_table.error());
    // a short exception entry fails the list with its message
    log.clear();
    CAttrCode short_entry(Bytes().u2(0).u2(0).u4(1).u1(0xB1).u2(1).u2(0).u2(1).v, &pool, &log);
    EXPECT_TRUE(short_entry.error());
    // One entry is announced, but only 4 of its 8 bytes follow. The message gives the entry's
    // position, counted from 0, and the announced count.
    EXPECT_EQ(log.text(), "Cannot create object 0 from 1\n");
}

// A Code attribute whose attribute list holds a Code attribute, `depth` levels in all (name index 1
// is "Code"), written from the outside in.
Bytes NestedCode(int depth) {
    // Each level adds 18 bytes: a 6-byte header and 12 bytes of body. For depth 2 the outer body
    // length is 12 + 18 = 30 and the inner one 12. The nested attribute is the last thing in its
    // parent's body, so the levels can be written one after another with nothing to close, and
    // without recursion.
    Bytes bytes;
    for (int level = depth; level >= 1; --level) {
        // body: 12 bytes of its own, plus the 6-byte header and body of the level inside it
        std::uint32_t body_length = 12 + 18 * static_cast<std::uint32_t>(level - 1);
        bytes.u2(1).u4(body_length).u2(0).u2(0).u4(0).u2(0).u2(level > 1 ? 1 : 0);
    }
    return bytes;
}

// Sixteen levels are read and written back unchanged; seventeen are refused with a message. The
// limit bounds the recursion, so input with 100,000 levels ends in a plain failure.
TEST_F(AttributeTest, NestedCodeAttributesHaveADepthLimit) {
    auto allowed = Read(NestedCode(kMaxCodeNesting));
    ASSERT_TRUE(allowed);
    EXPECT_EQ(Written(*allowed), NestedCode(kMaxCodeNesting).v);
    EXPECT_FALSE(Read(NestedCode(kMaxCodeNesting + 1)));
    EXPECT_NE(log.text().find("Code attributes nested more than 16 deep.\n"), std::string::npos);
    // Deep enough to exhaust the stack if it were read recursively without a limit.
    EXPECT_FALSE(Read(NestedCode(100000)));
}

TEST_F(AttributeTest, StackMapFrames) {
    // One Object local (07 00 05) and an empty stack.
    stack_map_frame_cldc frame(Bytes().u2(0x12).u2(1).u1(7).u2(5).u2(0).v, &pool, &log);
    ASSERT_FALSE(frame.error());
    // The offset takes 2 bytes, the locals count 2, the Object with its index 3 and the stack
    // count 2.
    EXPECT_EQ(frame.Size(), 9u);
    EXPECT_EQ(Written(frame), (std::vector<std::uint8_t>{0, 0x12, 0, 1, 7, 0, 5, 0, 0}));
    EXPECT_EQ(frame.Locals()[0]->Value(), 7);
    // The cast is to a reference, so a local of another type throws and fails the test.
    EXPECT_EQ(dynamic_cast<VerificationTypeWithIndex&>(*frame.Locals()[0]).Second(), 5);

    log.clear();
    log.set_level(kLogTrace);
    stack_map_frame_cldc unknown(Bytes().u2(0).u2(1).u1(9).u2(0).v, &pool, &log);
    EXPECT_TRUE(unknown.error());
    EXPECT_EQ(unknown.Size(), kInvalidSize);
    EXPECT_NE(log.text().find("unknown verification type (09)\n"), std::string::npos);

    // The three inputs end inside the Object's index, before the stack count, and inside the
    // locals count.
    for (auto bytes : {Bytes().u2(0).u2(1).u1(7).u1(0), Bytes().u2(0).u2(1).u1(1), Bytes().u2(0).u1(0)}) {
        stack_map_frame_cldc cut(bytes.v, &pool, &log);
        EXPECT_TRUE(cut.error());
    }
}

TEST_F(AttributeTest, MemberWithoutAttributes) {
    field_info member(Bytes().u2(1).u2(2).u2(3).u2(0).v, &pool, &log);
    ASSERT_FALSE(member.error());
    EXPECT_EQ(member.Size(), 8u);
    // One byte short of the four 2-byte fields that make up a member without attributes.
    field_info short_member(Bytes().u2(1).u2(2).u2(3).u1(0).v, &pool, &log);
    EXPECT_TRUE(short_member.error());
    EXPECT_EQ(short_member.Size(), kInvalidSize);
}

// A new attribute needs its name in the pool: an existing Utf8 is reused, and otherwise one is
// appended. The old pool size is therefore the index that "Signature" receives. An empty Code
// takes 18 bytes, the 6-byte header and 12 of body.
TEST_F(AttributeTest, AttributeFromKindBuildsEmptyBodiesAndAddsTheName) {
    std::size_t size = pool.size();
    auto code = AttributeFromKind(kAttrCode, pool, &log);
    ASSERT_TRUE(code);
    EXPECT_EQ(code->NameIndex(), 1);  // the existing "Code"
    auto* body = code->BodyAs<CAttrCode>();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->MaxStack(), 0);
    EXPECT_EQ(body->MaxLocals(), 0);
    EXPECT_TRUE(body->Code().empty());
    EXPECT_EQ(code->Size(), 18u);

    auto signature = AttributeFromKind(kAttrSignature, pool, &log);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->NameIndex(), size);  // "Signature" appended
    EXPECT_EQ(Utf8At(pool, size)->Text(), u"Signature");
    EXPECT_EQ(signature->BodyAs<CAttrU16>()->Value(), 0);

    for (int kind : {kAttrExceptions, kAttrInnerClasses, kAttrLineNumberTable, kAttrLocalVariableTable, kAttrStackMap,
                     kAttrEnclosingMethod, kAttrSynthetic, kAttrDeprecated, kAttrConstantValue, kAttrSourceFile}) {
        auto attribute = AttributeFromKind(kind, pool, &log);
        ASSERT_TRUE(attribute) << kind;
        EXPECT_EQ(attribute->Kind(), kind);
        EXPECT_EQ(attribute->Size(), 6 + *kAttributeKinds[kind].default_length);
    }
    std::size_t before = pool.size();
    // These kinds cannot be created. The size check below makes sure that a refused kind does not
    // leave its name behind in the pool.
    for (int kind : {0, 12, 13, 14, 15, 16, 17, 18, 20, -1}) EXPECT_FALSE(AttributeFromKind(kind, pool, &log)) << kind;
    EXPECT_EQ(pool.size(), before);
}

TEST_F(AttributeTest, RemoveAttributesOfKindKeepsTheOthersInOrder) {
    AttributeList list;
    for (std::uint16_t name : {7, 8, 7, 11, 3}) {
        // The smallest body for each name: SourceFile needs its 2-byte index, SourceDebugExtension
        // is kept raw and takes any byte, and the tables get a count of 0.
        Bytes body = name == 8 ? Bytes().u2(1) : name == 3 ? Bytes().u1(1) : Bytes().u2(0);
        list.push_back(Read(Bytes().attribute(name, body)));
    }
    EXPECT_TRUE(HasAttributeOfKind(list, pool, kAttrLineNumberTable));
    // Line number tables stand first and third in the list, so both have to go while the order of
    // the other three stays.
    RemoveAttributesOfKind(list, pool, kAttrLineNumberTable);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->NameIndex(), 8);
    EXPECT_EQ(list[1]->NameIndex(), 11);
    EXPECT_EQ(list[2]->NameIndex(), 3);
    EXPECT_FALSE(HasAttributeOfKind(list, pool, kAttrLineNumberTable));
    // The kind is recognised even though the body of this attribute is kept raw.
    EXPECT_TRUE(HasAttributeOfKind(list, pool, kAttrSourceDebugExtension));
}

// Names and descriptors are looked up before they are added: "Code" is found at index 1, while "I"
// is appended once and then serves as both name and descriptor of the second variable. Without a
// name the object reports an error.
TEST_F(AttributeTest, LocalVariableFromNamesReusesExistingUtf8) {
    std::size_t size = pool.size();
    local_vars variable(0, 5, 1, u"Code", u"I", pool, &log);
    ASSERT_FALSE(variable.error());
    EXPECT_EQ(variable.NameIndex(), 1);
    EXPECT_EQ(variable.DescriptorIndex(), size);
    EXPECT_EQ(pool.size(), size + 1);
    local_vars again(0, 5, 2, u"I", u"I", pool, &log);
    EXPECT_EQ(pool.size(), size + 1);
    local_vars broken(0, 5, 2, std::nullopt, u"I", pool, &log);
    EXPECT_TRUE(broken.error());
}

}  // namespace
}  // namespace vel
