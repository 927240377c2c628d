#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/code_edits.h"
#include "app/code_location.h"
#include "app/verify_context.h"
#include "base/logger.h"
#include "base/text_convert.h"
#include "bytecode/instruction.h"
#include "java_build.h"
#include "model/field_info.h"
#include "text/number_format.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A loop with branches both ways, so that the stack map frames and every branch must follow an
// edit for the class to load under -Xverify:all.
constexpr char kSource[] = R"java(
public class Counter {
    public static void main(String[] args) {
        int total = 0;
        for (int i = 0; i < 5; i++) {
            if (i % 2 == 0) total += i; else total -= 1;
        }
        int x = 3;
        System.out.println("total " + total);
        System.out.println("x " + x);
    }
}
)java";

constexpr char kOutput[] = "total 4\nx 3\n";

class InstructionEditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        static test::JavaBuild build = test::CompileJavaShared({{"Counter.java", kSource}}, {"--release", "8"});
        ASSERT_TRUE(build.ok) << build.error;
        original_ = test::ReadBytes(build.classes_dir / "Counter.class");
        auto klass = std::make_unique<CClassFile>(&logger_);
        ASSERT_TRUE(klass->LoadFromBytes(original_, "Counter.class"));
        document_.Reset(std::move(klass));
        for (const auto& method : Class().Methods()) {
            const CAttrCode* code = FindCodeAttribute(*method);
            std::optional<CodeLocation> location = code ? LocateCode(Class(), *code) : std::nullopt;
            if (location && CodeOwnerText(Class(), *location) == u"method main(String[])") main_ = *location;
        }
        ASSERT_TRUE(main_);
    }

    CClassFile& Class() { return *document_.Class(); }
    Bytes Written() { return Class().Serialize().value_or(Bytes{}); }
    const Bytes& MainCode() { return CodeAt(Class(), *main_)->Code(); }

    // The offsets of main's instructions, in order.
    std::vector<std::size_t> MainOffsets() {
        std::vector<std::size_t> offsets;
        for (std::size_t position = 0; position < MainCode().size();) {
            auto instruction = DecodeInstruction(MainCode(), position);
            if (!instruction) break;
            offsets.push_back(position);
            position += instruction->bytes.size();
        }
        return offsets;
    }

    // The offsets of main's instructions with this mnemonic.
    std::vector<std::size_t> Find(std::u16string_view mnemonic) {
        std::vector<std::size_t> found;
        for (std::size_t offset : MainOffsets()) {
            if (DecodeInstruction(MainCode(), offset)->row->mnemonic == mnemonic) found.push_back(offset);
        }
        return found;
    }

    InstructionEditOptions WithFrames() { return {HierarchyForClass(Class()), nullptr}; }

    // What `java -Xverify:all` prints running the class as it is now.
    std::string Run() {
        const fs::path folder = scratch_.path() / std::to_string(runs_++);
        fs::create_directories(folder);
        test::WriteBytes(folder / "Counter.class", Written());
        test::CommandResult result = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", folder.string(), "Counter"});
        return result.exit_code == 0 ? result.output : "exit " + std::to_string(result.exit_code) + ": " + result.output;
    }

    EditResult Apply(const Document::Change& change) { return document_.Apply(u"edit", change); }

    CLogDummy logger_;
    Document document_;
    Bytes original_;
    std::optional<CodeLocation> main_;
    test::TempDir scratch_;
    int runs_ = 0;
};

// A nop before every instruction of main, each one command from the last instruction to the
// first: the class loads and prints the same; undoing all gives the loaded bytes back and redoing
// all the edited ones, byte for byte; deleting the nops one by one gives the original code.
TEST_F(InstructionEditsTest, NopsBeforeEveryInstructionKeepTheProgramAndUndoExactly) {
    const std::vector<std::size_t> offsets = MainOffsets();
    ASSERT_GT(offsets.size(), 20u);
    const std::size_t code_size = MainCode().size();
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
        // Without a hierarchy the frames are moved, not computed: deleting the nops again must give
        // javac's own frames back.
        auto report = std::make_shared<InstructionEditReport>();
        ASSERT_EQ(Apply(InsertInstructionsChange(*main_, *it, SplicePlace::kBefore, u"nop", {nullptr, report})),
                  EditResult::kApplied)
            << *it << ": " << Utf16ToUtf8(report->error).value_or("");
    }
    EXPECT_EQ(MainCode().size(), code_size + offsets.size());
    EXPECT_EQ(Run(), kOutput);
    const Bytes edited = Written();

    ASSERT_TRUE(document_.GoTo(0));
    EXPECT_EQ(Written(), original_);
    ASSERT_TRUE(document_.GoTo(offsets.size()));
    EXPECT_EQ(Written(), edited);

    // Every second instruction from the start is a nop.
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::vector<std::size_t> now = MainOffsets();
        ASSERT_EQ(MainCode()[now[i]], 0x00);
        ASSERT_EQ(Apply(DeleteInstructionChange(*main_, now[i])), EditResult::kApplied);
    }
    EXPECT_EQ(Written(), original_);
}

// Typed text adds the constants it names; a replacement of another length moves what follows.
TEST_F(InstructionEditsTest, TypedInstructionsAddTheirConstantsAndRun) {
    const std::size_t pool_size = Class().Pool().size();
    ASSERT_EQ(Apply(InsertInstructionsChange(*main_, 0, SplicePlace::kBefore,
                                             u"getstatic java/lang/System.out Ljava/io/PrintStream;\n"
                                             u"ldc \"inserted\"\n"
                                             u"invokevirtual java/io/PrintStream.println(Ljava/lang/String;)V",
                                             WithFrames())),
              EditResult::kApplied);
    EXPECT_GT(Class().Pool().size(), pool_size);  // the string "inserted" at least
    EXPECT_EQ(Run(), std::string("inserted\n") + kOutput);

    ASSERT_EQ(Find(u"iconst_3").size(), 1u);
    ASSERT_EQ(Apply(ReplaceInstructionChange(*main_, Find(u"iconst_3")[0], u"sipush 1000", WithFrames())),
              EditResult::kApplied);
    EXPECT_EQ(Run(), "inserted\ntotal 4\nx 1000\n");

    // After the last instruction: the return. Code after a return is never reached, but the
    // verifier still wants it well formed; a return there is.
    const std::size_t last = MainOffsets().back();
    ASSERT_EQ(Apply(InsertInstructionsChange(*main_, last, SplicePlace::kAfter, u"return", WithFrames())),
              EditResult::kApplied);
    EXPECT_EQ(MainOffsets().back(), last + 1);

    ASSERT_TRUE(document_.GoTo(0));
    EXPECT_EQ(Written(), original_);
}

// A branch to an instruction that was no branch target needs a stack map frame there: the JVM
// refuses the class whose frames were only moved and runs the one whose frames were computed.
TEST_F(InstructionEditsTest, ANewBranchTargetGetsItsFrame) {
    // Around the first println: skipped when 0 is not 0, so the output stays.
    const std::vector<std::size_t> prints = Find(u"getstatic");
    ASSERT_EQ(prints.size(), 2u);
    std::u16string text = u"iconst_0\nifne pos.";
    AppendHex(text, prints[1], 8);
    ASSERT_EQ(Apply(InsertInstructionsChange(*main_, prints[0], SplicePlace::kBefore, text)), EditResult::kApplied);
    EXPECT_NE(Run().find("Expecting a stackmap frame at branch target"), std::string::npos);
    ASSERT_TRUE(document_.Undo());

    auto report = std::make_shared<InstructionEditReport>();
    ASSERT_EQ(Apply(InsertInstructionsChange(*main_, prints[0], SplicePlace::kBefore, text,
                                             {HierarchyForClass(Class()), report})),
              EditResult::kApplied);
    EXPECT_EQ(Run(), kOutput);
}

struct FailureCase {
    const char* name;
    std::function<Document::Change(const CodeLocation&, std::shared_ptr<InstructionEditReport>)> change;
    std::string error;
};

// A text that does not read, or an offset inside an instruction, changes nothing and says why.
TEST_F(InstructionEditsTest, AFailedEditChangesNothingAndSaysWhy) {
    const FailureCase cases[] = {
        {"unknown mnemonic",
         [](const CodeLocation& at, auto report) {
             return InsertInstructionsChange(at, 0, SplicePlace::kBefore, u"nop\niloda 1", {nullptr, report});
         },
         "line 2: unknown mnemonic 'iloda'"},
        {"constants of a failed text",
         [](const CodeLocation& at, auto report) {
             return ReplaceInstructionChange(at, 0, u"ldc \"never added\"\nbipush 300", {nullptr, report});
         },
         "line 2: 'bipush' takes a number from -128 to 127, not '300'"},
        {"inside an instruction",
         [](const CodeLocation& at, auto report) { return DeleteInstructionChange(at, 10000, {nullptr, report}); },
         "No instruction starts at this offset."},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = std::make_shared<InstructionEditReport>();
        EXPECT_EQ(Apply(c.change(*main_, report)), EditResult::kFailed);
        EXPECT_EQ(Utf16ToUtf8(report->error).value_or(""), c.error);
        EXPECT_EQ(Written(), original_);
        EXPECT_FALSE(document_.CanUndo());
    }
}

}  // namespace
}  // namespace vel
