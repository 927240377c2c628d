/*
 * Compares the names of edit commands with their expected texts, and checks the drafts in which a
 * constant pool or an attribute table is changed apart from its class. Most names take two steps:
 * a What function words the target from the class and its pool, then a Name function puts the verb
 * around it. One class, compiled and loaded once for the suite, is the common input. Tests that
 * change a class first load a copy from its serialized bytes, so they cannot disturb each other.
 * Names of code edits need no class and are tested without the fixture.
 */
#include "app/command_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/edit_draft.h"
#include "base/logger.h"
#include "java_build.h"
#include "model/attribute_types.h"
#include "model/code_attribute.h"
#include "text/class_overview.h"

namespace vel {
namespace {

// A javac-built class with a field, overloaded methods, a class attribute (SourceFile) and
// attributes of Code (LineNumberTable).
class CommandNamesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Asking for source and lines only leaves out the local variable tables. With no branches
        // in these methods either, LineNumberTable is the first attribute of their Code.
        static test::JavaBuild build = test::CompileJavaShared(
            {{"Named.java",
              "public class Named implements Runnable {\n"
              "  int count;\n"
              "  public void run() {}\n"
              "  static String abbreviate(String s, int n) { return s.substring(0, n); }\n"
              "}\n"}},
            {"-g:source,lines"});
        klass_ = std::make_unique<CClassFile>(nullptr);
        ASSERT_TRUE(klass_->Load(build.classes_dir / "Named.class"));
    }
    // The pointer is static, so the class would otherwise live on until the program ends.
    static void TearDownTestSuite() { klass_.reset(); }

    // Gives the first method with this name. A reference cannot express a miss, so the function
    // throws, and GoogleTest reports the exception as a failure of the running test.
    static const field_info& Method(std::u16string_view name) {
        for (const auto& method : klass_->Methods()) {
            if (Utf8TextAt(klass_->Pool(), method->NameIndex()) == name) return *method;
        }
        throw std::runtime_error("no such method");
    }

    static std::unique_ptr<CClassFile> klass_;
};

std::unique_ptr<CClassFile> CommandNamesTest::klass_;

TEST_F(CommandNamesTest, NamesSayWhatTheCommandActsOnAsThePagesShowIt) {
    const ConstantPool& pool = klass_->Pool();
    const field_info& run = Method(u"run");
    const field_info& abbreviate = Method(u"abbreviate");
    // Code is the only attribute of run, and the line table lies inside that Code. This is why the
    // expected texts say "of method run()" for the one and "of the code of method run()" for the
    // other.
    const attribute_info& code = *run.Attributes().front();
    const attribute_info& lines = *code.BodyAs<CAttrCode>()->Attributes().front();
    // The last argument of MemberWhat is false for a field and true for a method, which adds the
    // parameter types. Constant indexes read as four hex digits, so 0x42 becomes 0042. The field
    // count has no attributes, so its empty list alone has to tell the owner.
    const struct {
        std::u16string name;
        std::u16string expected;
    } cases[] = {
        {DeleteName(MemberWhat(pool, *klass_->Fields().front(), false)), u"Delete field count"},
        {ChangeFlagsName(MemberWhat(pool, run, true)), u"Change access flags of method run()"},
        {RenameName(MemberWhat(pool, abbreviate, true)), u"Rename method abbreviate(String, int)"},
        {ChangeDescriptorName(MemberWhat(pool, run, true)), u"Change descriptor of method run()"},
        {AddName(ConstantWhat(0x42)), u"Add constant 0042"},
        {EditName(ConstantWhat(0xFFFE)), u"Edit constant FFFE"},
        {AddName(InterfaceWhat(pool, klass_->Interfaces().front())), u"Add interface java/lang/Runnable"},
        {ChangeName(u"super class"), u"Change super class"},
        {DeleteName(AttributeWhat(*klass_, *klass_->Attributes().front())), u"Delete attribute SourceFile of class"},
        {EditName(AttributeWhat(*klass_, code)), u"Edit attribute Code of method run()"},
        {DeleteName(AttributeWhat(*klass_, lines)), u"Delete attribute LineNumberTable of the code of method run()"},
        {AddAttributeName(u"Signature", AttributeListOwnerWhat(*klass_, klass_->Fields().front()->Attributes())),
         u"Add attribute Signature to field count"},
        {AddAttributeName(u"Deprecated", AttributeListOwnerWhat(*klass_, klass_->Attributes())),
         u"Add attribute Deprecated to class"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name, c.expected);
}

TEST_F(CommandNamesTest, DeleteLinesQuoteWhatWasDeleted) {
    EXPECT_EQ(DeletedMessage(u"field count"), u"Deleted field count. Ctrl+Z undoes it.");
    EXPECT_EQ(DeletedMessage(u"attribute SourceFile of class"),
              u"Deleted attribute SourceFile of class. Ctrl+Z undoes it.");
}

// A draft of the pool is an exact copy; what is appended to it moves to the real pool at the same
// indexes, and the real pool is left alone until then.
TEST_F(CommandNamesTest, PoolDraftCopiesAndMovesOnlyWhatWasAdded) {
    // Edits go to a copy, because klass_ is shared by the whole suite.
    CClassFile copy(nullptr);
    std::optional<std::vector<std::uint8_t>> before = klass_->Serialize();
    ASSERT_TRUE(before);
    ASSERT_TRUE(copy.LoadFromBytes(*before, "Named.class"));
    std::optional<PoolDraft> draft = PoolDraft::Of(copy.Pool(), nullptr);
    ASSERT_TRUE(draft);
    ASSERT_EQ(draft->Pool().size(), copy.Pool().size());
    for (std::size_t i = 0; i < copy.Pool().size(); ++i) {
        // Slots can be null. The gaps must match as well as the entries, since a missing gap would
        // shift every index after it.
        ASSERT_EQ(draft->Pool()[i] == nullptr, copy.Pool()[i] == nullptr) << i;
        if (copy.Pool()[i]) EXPECT_EQ(WrittenBytes(*draft->Pool()[i]), WrittenBytes(*copy.Pool()[i])) << i;
    }
    // The text is not in the pool yet, so it is appended and its index equals the old pool size.
    const std::uint16_t added = FindOrAddUtf8(draft->Pool(), u"draft only", nullptr);
    ASSERT_EQ(added, copy.Pool().size());
    EXPECT_EQ(copy.Serialize(), before);  // the class is untouched by the draft

    ConstantPool grown;  // a pool of another size takes nothing
    // The refused move must leave the draft complete, because the next call still has to deliver
    // the added entry.
    EXPECT_FALSE(draft->MoveAddedTo(grown));
    EXPECT_TRUE(grown.empty());
    ASSERT_TRUE(draft->MoveAddedTo(copy.Pool()));
    EXPECT_EQ(FindUtf8(copy.Pool(), u"draft only"), added);
}

// A table copied against a draft can be changed freely and put back whole.
TEST_F(CommandNamesTest, TableDraftReplacesTheBodyOnlyWhenPutBack) {
    CClassFile copy(nullptr);
    ASSERT_TRUE(copy.LoadFromBytes(*klass_->Serialize(), "Named.class"));
    // The last method is abbreviate, and its first attribute is the Code that holds the line
    // table.
    auto* code = copy.Methods().back()->Attributes().front()->BodyAs<CAttrCode>();
    ASSERT_TRUE(code);
    auto* lines = code->Attributes().front()->BodyAs<CAttrLineNumberTable>();
    ASSERT_TRUE(lines);
    const std::size_t count = lines->items().size();
    // The draft loses its last row below, and pop_back() needs at least one.
    ASSERT_GT(count, 0u);
    std::unique_ptr<CAttrLineNumberTable> draft = CopyTable(*lines, copy.Pool(), nullptr);
    ASSERT_TRUE(draft);
    // The draft owns its rows, so shortening it must not reach the table in the class.
    draft->items().pop_back();
    EXPECT_EQ(lines->items().size(), count);
    // Fills the existing table object instead of putting a new one in its place, so the pointer
    // taken above can be read again afterwards.
    ASSERT_TRUE(ReplaceTable(*lines, *draft, copy.Pool(), nullptr));
    EXPECT_EQ(lines->items().size(), count - 1);
}

// --- The Code editor, the restore run and the decrypters ---------------------------------------

TEST(CodeEditorCommandNames, NameTheEditAndWhoseCodeItIs) {
    // The second list repeats index 1 twelve times. A single index is spelled out in the name,
    // while a longer list is given by its length, with duplicates counted.
    const std::vector<std::uint16_t> one{0x42}, twelve(12, 1);
    // Table positions start at 0 but the names count from 1, so position 0 reads as handler 1 and
    // position 11 as handler 12. An added handler gets no number, so the 3 does not appear. Code
    // offsets are padded to four hex digits: 0x12 becomes 0x0012.
    const struct {
        // Called in the loop, not while the table is built, so the lists captured by reference
        // must live until then.
        std::function<std::u16string()> name;
        std::u16string expected;
    } cases[] = {
        {[] { return ChangeMaxValueName(true, u"method run()"); }, u"Change max stack of method run()"},
        {[] { return ChangeMaxValueName(false, u"method abbreviate(String, int)"); },
         u"Change max locals of method abbreviate(String, int)"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kEdit, 0, u"method run()"); },
         u"Edit exception handler 1 of method run()"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kAdd, 3, u"method run()"); },
         u"Add exception handler to method run()"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kDelete, 11, u"method run()"); },
         u"Delete exception handler 12 of method run()"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kMoveUp, 1, u"method run()"); },
         u"Move exception handler 2 of method run() up"},
        {[] { return ExceptionTableEditName(ExceptionTableEdit::kMoveDown, 0, u"field count"); },
         u"Move exception handler 1 of field count down"},
        {[] { return PatchCodeName(u"method main(String[])", 0x12); }, u"Patch code of method main(String[]) at 0x0012"},
        {[] { return PatchCodeName(u"method run()", 0xFFFF); }, u"Patch code of method run() at 0xFFFF"},
        {[] { return DeleteCodeAttributeName(u"LineNumberTable", u"method run()"); },
         u"Delete LineNumberTable from the code of method run()"},
        {[] { return RestoreDebugInfoName(); }, u"Restore debug info"},
        {[&] { return DecryptStringsName(one); }, u"Decrypt string 0042"},
        {[] { return DecryptStringsName(std::vector<std::uint16_t>{0xFFFE}); }, u"Decrypt string FFFE"},
        {[&] { return DecryptStringsName(twelve); }, u"Decrypt 12 strings"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name(), c.expected);
}

}  // namespace
}  // namespace vel
