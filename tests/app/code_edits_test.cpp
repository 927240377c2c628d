/*
 * Runs edits of a method's Code attribute through a Document and compares the serialized class
 * before and after them. The fixture compiles one small class, loads it into a document and finds
 * code by a CodeLocation, a plain value that stays usable when a reload replaces the attribute
 * objects. Changes are built from such a location and given to Document::Apply, after which undo
 * and redo must reproduce the bytes exactly. The last test sends a failing change through
 * ApplyCommand with a scripted interaction and reads the error box.
 */
#include "app/code_edits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/apply_command.h"
#include "app/code_location.h"
#include "app/command_names.h"
#include "base/logger.h"
#include "java_build.h"
#include "scripted_context.h"
#include "scripted_interaction.h"
#include "model/field_info.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The single try in pick has two catch clauses, which gives its exception table two entries with
// different catch types. Its branches also make javac write a StackMapTable next to the
// LineNumberTable. The tests count on both pairs.
constexpr char kSource[] = R"java(
public class Edits {
    int total;
    Edits() { total = 1; }
    static int pick(int x) {
        try { return 10 / x; } catch (ArithmeticException e) { return -1; } catch (RuntimeException e) { return -2; }
    }
    String name(String prefix, int n) { return prefix + n; }
}
)java";

class CodeEditsTest : public ::testing::Test {
protected:
    // Also called from a test body to start again from an unedited class. The build is a function
    // static and compiled once, while the class is loaded anew on each call.
    void SetUp() override {
        VEL_REQUIRE_JDK();
        static test::JavaBuild build = test::CompileJavaShared({{"Edits.java", kSource}}, {"--release", "8"});
        ASSERT_TRUE(build.ok) << build.error;
        auto klass = std::make_unique<CClassFile>(&logger_);
        ASSERT_TRUE(klass->Load(build.classes_dir / "Edits.class"));
        document_.Reset(std::move(klass));
    }

    // Looked up again at each use, because undo, redo and reload replace what the class holds. A
    // pointer to a Code attribute kept across them could dangle.
    CClassFile& Class() { return *document_.Class(); }
    Bytes Written() { return Class().Serialize().value_or(Bytes{}); }
    // Finds pick by its displayed owner text, so the tests do not depend on the order of methods.
    // A miss records a failure but does not stop the caller, which goes on with a default
    // location.
    CodeLocation PickLocation() {
        for (const auto& method : Class().Methods()) {
            const CAttrCode* code = FindCodeAttribute(*method);
            std::optional<CodeLocation> location = code ? LocateCode(Class(), *code) : std::nullopt;
            if (location && CodeOwnerText(Class(), *location) == u"method pick(int)") return *location;
        }
        ADD_FAILURE() << "no pick(int)";
        return {};
    }

    CLogDummy logger_;
    Document document_;
};

// Every method's Code attribute is found again at its location, also after the class was reloaded
// from its bytes, and named as the member list shows the method.
TEST_F(CodeEditsTest, EveryCodeIsFoundAgainByItsLocationAfterAReload) {
    // Holds values, not pointers, since the reload below replaces the attributes they were taken
    // from.
    std::vector<std::pair<CodeLocation, std::u16string>> found;
    for (const auto& method : Class().Methods()) {
        CAttrCode* code = FindCodeAttribute(*method);
        ASSERT_TRUE(code);
        std::optional<CodeLocation> location = LocateCode(Class(), *code);
        ASSERT_TRUE(location);
        EXPECT_EQ(location->owner, CodeLocation::Owner::kMethod);
        // Compares pointers: the location must lead to this very attribute, not to one with equal
        // content.
        EXPECT_EQ(CodeAt(Class(), *location), code);
        found.emplace_back(*location, CodeOwnerText(Class(), *location));
    }
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].second, u"method <init>()");
    EXPECT_EQ(found[1].second, u"method pick(int)");
    EXPECT_EQ(found[2].second, u"method name(String, int)");

    const Bytes bytes = Written();
    const fs::path file_name = Class().FileName();
    ASSERT_TRUE(Class().LoadFromBytes(bytes, file_name));
    for (std::size_t i = 0; i < found.size(); ++i) {
        // Methods keep their order in the written bytes, so index i means the same method before
        // and after the reload.
        EXPECT_EQ(CodeAt(Class(), found[i].first), FindCodeAttribute(*Class().Methods()[i]));
    }
    // This attribute shares the pool but belongs to no method, so there is no location to give.
    CAttrCode detached(&logger_, &Class().Pool());
    EXPECT_FALSE(LocateCode(Class(), detached));
    CodeLocation nowhere = found[0].first;
    nowhere.member = 99;
    EXPECT_EQ(CodeAt(Class(), nowhere), nullptr);
}

// Each change as a command: it changes what it names, undo gives the bytes from before it and
// redo those after it; at a position the table does not have, it fails and changes nothing.
TEST_F(CodeEditsTest, EachChangeUndoesAndRedoesByteForByteAndFailsOutOfRange) {
    // Taken once and used again after every SetUp() in the loop. That works because each call
    // loads the same class file.
    const CodeLocation pick = PickLocation();
    const auto entry = [this, &pick](std::size_t position) {
        return ValuesOf(*CodeAt(Class(), pick)->Exceptions()[position]);
    };
    const ExceptionEntryValues added{1, 2, 3, 0};
    ExceptionEntryValues first, second;  // the table's two entries before each change
    // With two entries in the table, the valid positions are 0 and 1. Position 2 is therefore past
    // the end for set and delete, while moving 1 down or 0 up has no neighbour to change places
    // with.
    const struct {
        const char* name;
        Document::Change change;
        // Captures first and second by reference, so it compares with the values the loop stores
        // just before the change, not with those present when this table is built.
        std::function<bool()> done;
        Document::Change out_of_range;  // null when the change has no position
    } cases[] = {
        {"max stack", SetMaxValueChange(pick, true, 77), [&] { return CodeAt(Class(), pick)->MaxStack() == 77; }, {}},
        {"max locals", SetMaxValueChange(pick, false, 66), [&] { return CodeAt(Class(), pick)->MaxLocals() == 66; }, {}},
        {"code bytes", ReplaceCodeBytesChange(pick, {0x04, 0xAC}),
         [&] { return CodeAt(Class(), pick)->Code() == Bytes{0x04, 0xAC}; }, {}},
        {"set exception", SetExceptionChange(pick, 0, added), [&] { return entry(0) == added && entry(1) == second; },
         SetExceptionChange(pick, 2, added)},
        {"add exception", AddExceptionChange(pick, added),
         [&] { return ValuesOf(*CodeAt(Class(), pick)->Exceptions().back()) == added; }, {}},
        {"delete exception", DeleteExceptionChange(pick, 0),
         [&] { return CodeAt(Class(), pick)->Exceptions().size() == 1 && entry(0) == second; },
         DeleteExceptionChange(pick, 2)},
        {"move exception down", MoveExceptionChange(pick, 0, false),
         [&] { return entry(0) == second && entry(1) == first; }, MoveExceptionChange(pick, 1, false)},
        {"move exception up", MoveExceptionChange(pick, 1, true),
         [&] { return entry(0) == second && entry(1) == first; }, MoveExceptionChange(pick, 0, true)},
        {"delete attribute", DeleteCodeAttributeChange(pick, 0),
         [&] { return CodeAt(Class(), pick)->Attributes().size() == 1; }, DeleteCodeAttributeChange(pick, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the edits of the previous case. Without it the counts asserted next would be wrong
        // after an add or a delete.
        SetUp();
        ASSERT_EQ(CodeAt(Class(), pick)->Attributes().size(), 2u);  // LineNumberTable, StackMapTable
        ASSERT_EQ(CodeAt(Class(), pick)->Exceptions().size(), 2u);
        first = entry(0);
        second = entry(1);
        // Two equal entries would make a swap invisible, and the move cases would pass without
        // anything having moved.
        ASSERT_FALSE(first == second);
        const Bytes before = Written();
        // Tried before the valid change, so the edit that follows also shows that a failure leaves
        // the document usable.
        if (c.out_of_range) {
            EXPECT_EQ(document_.Apply(u"out of range", c.out_of_range), EditResult::kFailed);
            EXPECT_EQ(Written(), before);
        }
        ASSERT_EQ(document_.Apply(u"edit", c.change), EditResult::kApplied);
        EXPECT_TRUE(c.done());
        const Bytes after = Written();
        ASSERT_TRUE(document_.Undo());
        EXPECT_EQ(Written(), before);
        ASSERT_TRUE(document_.Redo());
        EXPECT_EQ(Written(), after);
    }
    // A Code attribute that is no longer there: nothing to change.
    CodeLocation gone = pick;
    // Only the last step of the path is changed: the method is still found, but it has no
    // attribute at index 9.
    gone.attributes.back() = 9;
    EXPECT_EQ(document_.Apply(u"gone", SetMaxValueChange(gone, true, 1)), EditResult::kFailed);
}

TEST_F(CodeEditsTest, AFailedCommandSaysSoInOneErrorBox) {
    const CodeLocation pick = PickLocation();
    test::TempDir temp;
    test::ScriptedInteraction ui;
    AppContext context = test::ScriptedContext(temp.path().u16string() + u"/", ui);
    // The class moves to the context's document. From here on Class() and document_ must not be
    // used, only context.document.
    context.document.Reset(document_.Release());
    const Bytes before = context.document.Class()->Serialize().value_or(Bytes{});
    ui.message_answers = {MessageAnswer::kOk};
    const std::u16string name = PatchCodeName(u"method pick(int)", 0x12);
    // It changed the class before it failed: taken back whole.
    EXPECT_EQ(ApplyCommand(context, nullptr, name,
                           [](CClassFile& klass) {
                               klass.SetMinorVersion(7);
                               return false;
                           }),
              EditResult::kFailed);
    EXPECT_EQ(context.document.Class()->Serialize(), before);
    ASSERT_EQ(ui.prompts.size(), 1u);
    EXPECT_EQ(ui.prompts[0].caption, u"Error");
    EXPECT_EQ(ui.prompts[0].icon, MessageIcon::kError);
    EXPECT_EQ(ui.prompts[0].text, u"Can't patch code of method pick(int) at 0x0012: the class could not be written.");
    // The location still holds after the rollback, and a command that succeeds opens no box, so
    // the prompt count stays at one.
    EXPECT_EQ(ApplyCommand(context, nullptr, name, SetMaxValueChange(pick, true, 1)), EditResult::kApplied);
    EXPECT_EQ(ui.prompts.size(), 1u);
}

}  // namespace
}  // namespace vel
