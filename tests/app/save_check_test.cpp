/*
 * Exercises the question asked before changed bytecode is saved: methods whose code differs from
 * the saved bytes are verified, and the refused ones are listed in one message. The fixture
 * compiles two small classes, loads Checked into the document and edits it by inserting
 * instructions, after which a test asks which methods changed, what the check refuses and whether
 * the save may go on. Two tests also run the edited class in a real JVM, so the check is held to
 * the verdict of Java's own verifier. Answers have to be scripted before the call that shows the
 * question.
 */
#include "app/save_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/code_edits.h"
#include "app/code_location.h"
#include "app/verify_context.h"
#include "app/workspace.h"
#include "base/text_convert.h"
#include "java_build.h"
#include "model/field_info.h"
#include "scripted_context.h"
#include "scripted_interaction.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Prompt = test::ScriptedInteraction::Prompt;

// twice and half have the same shape, so a test can edit one and leave the other as a control.
// main calls both, which makes a run execute the edited code; unedited it prints 44 (42 + 2).
constexpr char kSource[] = R"java(
public class Checked {
    static int twice(int x) { return x * 2; }
    static int half(int x) { return x / 2; }
    public static void main(String[] args) { System.out.println(twice(21) + half(4)); }
}
)java";

class SaveCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        // Other is there for the workspace test, which needs a second class to show. The fixed
        // release keeps the class file format the same whichever JDK compiles it.
        build_ = test::CompileJava(temp_.path(), {{"Checked.java", kSource}, {"Other.java", "class Other {}"}},
                                   {"--release", "8"});
        ASSERT_TRUE(build_.ok) << build_.error;
        auto klass = std::make_unique<CClassFile>(context_.logger.get());
        ASSERT_TRUE(klass->Load(build_.classes_dir / "Checked.class"));
        context_.document.Reset(std::move(klass));
    }

    CClassFile& Class() { return *context_.document.Class(); }

    // Finds a method by the text shown for its code, so the tests do not depend on the order javac
    // writes methods in. Methods without code never match. If nothing matches, the failure is
    // recorded and 0 returned, so the caller carries on with the first method.
    std::size_t MethodIndex(std::u16string_view row) {
        for (std::size_t i = 0; i < Class().Methods().size(); ++i) {
            const CAttrCode* code = FindCodeAttribute(*Class().Methods()[i]);
            std::optional<CodeLocation> location = code ? LocateCode(Class(), *code) : std::nullopt;
            if (location && CodeOwnerText(Class(), *location) == row) return i;
        }
        ADD_FAILURE() << "no such method";
        return 0;
    }

    // Inserts `text` before the first instruction of the method shown as `row`.
    void InsertAtStart(std::u16string_view row, std::u16string text) {
        const CodeLocation location = *LocateCode(Class(), *FindCodeAttribute(*Class().Methods()[MethodIndex(row)]));
        // Shared with the change, so the reason for a refused edit can still be read here after
        // Apply returns.
        auto report = std::make_shared<InstructionEditReport>();
        ASSERT_EQ(context_.document.Apply(u"insert", InsertInstructionsChange(location, 0, SplicePlace::kBefore, text,
                                                                              {nullptr, report})),
                  EditResult::kApplied)
            << Utf16ToUtf8(report->error).value_or("");
    }

    // Parses the document's saved bytes into a second class and compares the two. The results are
    // indexes into Class().Methods(), comparable with MethodIndex.
    std::vector<std::size_t> Changed() {
        CClassFile saved(nullptr);
        EXPECT_TRUE(saved.LoadFromBytes(*context_.document.SavedBytes(), "saved.class"));
        return MethodsWithChangedCode(Class(), &saved);
    }

    // What the JVM says of the class as it is now, with every check on.
    test::CommandResult RunJava() {
        // A folder apart from the compiler's output, so the compiled original stays as it was. The
        // file must be called Checked.class, because java looks the class up by name.
        const fs::path folder = temp_.path() / "run";
        fs::create_directories(folder);
        test::WriteBytes(folder / "Checked.class", Class().Serialize().value());
        return test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", folder.string(), "Checked"});
    }

    test::TempDir temp_;
    test::JavaBuild build_;
    test::ScriptedInteraction ui_;
    // Initialised from temp_ and ui_, so it has to be declared after both; it is also destroyed
    // before them.
    AppContext context_ = test::ScriptedContext(Utf8ToUtf16(temp_.path().string()) + u"/", ui_);
};

TEST_F(SaveCheckTest, ChangedMethodsAreThoseWhoseCodeDiffersFromTheSavedClass) {
    EXPECT_TRUE(Changed().empty());
    InsertAtStart(u"method half(int)", u"nop");
    EXPECT_EQ(Changed(), std::vector<std::size_t>{MethodIndex(u"method half(int)")});
    // Without a saved class every method with code counts: <init>, twice, half, main.
    EXPECT_EQ(MethodsWithChangedCode(Class(), nullptr).size(), 4u);
    // The nop is still in the code, but the present bytes become the new baseline, so nothing
    // differs any more.
    context_.document.MarkSaved();
    EXPECT_TRUE(Changed().empty());
}

// A pop on an empty stack: the JVM refuses the class, and so does the check, naming the method,
// the offset and the reason; Cancel stops the save, Save anyway lets it go on.
TEST_F(SaveCheckTest, ARefusedMethodIsNamedWithOffsetAndReasonInOneQuestion) {
    InsertAtStart(u"method twice(int)", u"pop");
    test::CommandResult jvm = RunJava();
    // The JVM's verdict comes first: it shows that the class really is invalid before the check is
    // expected to say so.
    EXPECT_NE(jvm.exit_code, 0);
    EXPECT_NE(jvm.output.find("VerifyError"), std::string::npos) << jvm.output;

    const std::shared_ptr<const ClassHierarchy> hierarchy = HierarchyForClass(Class());
    const SaveCheckResult result = CheckMethods(Class(), Changed(), *hierarchy);
    ASSERT_EQ(result.refused.size(), 1u);
    EXPECT_EQ(result.refused[0].method, "twice(I)I");
    EXPECT_EQ(result.refused[0].offset, 0u);
    const std::u16string question = SaveCheckQuestion(result);
    // The reason is taken from the result, so the test fixes the layout of the line and not the
    // wording of the verifier.
    const std::u16string line = u"method twice(I)I at offset 0: " + Utf8ToUtf16(result.refused[0].reason) + u"\n";
    EXPECT_NE(question.find(line), std::u16string::npos) << Utf16ToUtf8(question).value();
    EXPECT_TRUE(question.ends_with(u"Save anyway writes the class as it is; Cancel writes nothing."));

    // kOk stands for Save anyway. The prompts are cleared on each pass so that prompts[0] is this
    // pass's question; the second pass also shows that an earlier Cancel does not silence it.
    for (MessageAnswer answer : {MessageAnswer::kCancel, MessageAnswer::kOk}) {
        ui_.message_answers = {answer};
        ui_.prompts.clear();
        EXPECT_EQ(ConfirmSaveOfChangedCode(context_, nullptr), answer == MessageAnswer::kOk);
        ASSERT_EQ(ui_.prompts.size(), 1u);
        EXPECT_EQ(ui_.prompts[0].buttons, MessageButtons::kSaveAnywayCancel);
        EXPECT_EQ(ui_.prompts[0].text, question);
    }
}

// Code the JVM accepts asks nothing, and neither does a class whose code did not change.
TEST_F(SaveCheckTest, AcceptedCodeAsksNothing) {
    EXPECT_TRUE(ConfirmSaveOfChangedCode(context_, nullptr));
    // The stack goes from 0 to 1 and back to 0, so the original code still starts on an empty
    // stack. The method already needs two slots for its division, so the maximum does not grow.
    InsertAtStart(u"method half(int)", u"iload_0\npop");
    test::CommandResult jvm = RunJava();
    EXPECT_EQ(jvm.exit_code, 0) << jvm.output;
    EXPECT_TRUE(ConfirmSaveOfChangedCode(context_, nullptr));
    EXPECT_TRUE(ui_.prompts.empty());
    EXPECT_EQ(SaveCheckQuestion(SaveCheckResult{}), u"");
}

// A workspace writes every changed class at once: a refused one is named while another is shown.
TEST_F(SaveCheckTest, AWorkspaceNamesARefusedClassThatIsNotShown) {
    std::u16string reason;
    context_.workspace = Workspace::Open(build_.classes_dir, context_.document, context_.logger.get(), &reason);
    ASSERT_TRUE(context_.workspace) << Utf16ToUtf8(reason).value_or("");
    const std::optional<std::size_t> checked = context_.workspace->Find("Checked.class");
    const std::optional<std::size_t> other = context_.workspace->Find("Other.class");
    ASSERT_TRUE(checked && other);
    // InsertAtStart edits the class being shown, so Checked has to be chosen before the edit and
    // Other only after it.
    ASSERT_TRUE(context_.workspace->Choose(*checked, &reason));
    InsertAtStart(u"method twice(int)", u"pop");
    ASSERT_TRUE(context_.workspace->Choose(*other, &reason));

    ui_.message_answers = {MessageAnswer::kCancel};
    EXPECT_FALSE(ConfirmSaveOfChangedCode(context_, nullptr));
    ASSERT_EQ(ui_.prompts.size(), 1u);
    const std::u16string& text = ui_.prompts[0].text;
    // With a workspace the line begins with the entry's name, since the refused class may not be
    // the one on screen. The leading newline in the search proves that the name starts its line.
    EXPECT_NE(text.find(u"\nChecked.class, method twice(I)I at offset 0: "), std::u16string::npos)
        << Utf16ToUtf8(text).value();
    EXPECT_TRUE(text.ends_with(u"Save anyway writes the class as it is; Cancel writes nothing."));
}

}  // namespace
}  // namespace vel
