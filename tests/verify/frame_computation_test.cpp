/*
 * Tests the computation of StackMapTable frames by removing or keeping existing frames,
 * recomputing them, and asking both the verifier and the JVM whether the result holds. Small
 * helpers strip a method, recompute a whole class and save it at its package path, where the JVM
 * can load it. The broad tests run this over a sample program and a library jar. The later ones
 * use one small class to pin down a failed merge, unreachable code, and a table that vanishes and
 * returns.
 */
#include "verify/frame_computation.h"

#include <gtest/gtest.h>

#include "archive/archive.h"
#include "jvm_judge.h"
#include "model/code_attribute.h"
#include "model/constant_pool.h"
#include "verify/class_summary.h"
#include "verify/class_verifier.h"
#include "verify_fixtures.h"

namespace vel {
namespace {

using namespace vel::test;

// The library test needs this jar at this path: it fails, and does not skip, when the jar cannot
// be opened.
const std::filesystem::path kCommonsLang = "/usr/share/java/commons-lang3.jar";

// Removes the frame table from one method and leaves its other code attributes alone. A method
// without code is left as it is, and an attribute whose name cannot be resolved is kept.
void StripFrames(CClassFile& klass, std::size_t method_index) {
    CAttrCode* code = FindCodeAttribute(*klass.Methods()[method_index]);
    if (!code) return;
    std::erase_if(code->Attributes(), [&](const auto& attribute) {
        const CONSTANT_Utf8_info* name = Utf8At(klass.Pool(), attribute->NameIndex());
        return name && name->String() == "StackMapTable";
    });
}

// The internal name with slashes, such as q/Pick, which serves both as the name given to the JVM
// and as a relative path.
std::string ClassName(const CClassFile& klass) { return SummaryOf(klass)->name; }

// Writes the class at its package path below `root` and gives its path.
std::filesystem::path Save(CClassFile& klass, const std::filesystem::path& root) {
    // A failed serialization is recorded as a test failure but does not stop the caller: an empty
    // file is written and its path returned.
    auto bytes = klass.Serialize();
    EXPECT_TRUE(bytes) << klass.LastSaveError();
    // p/Item goes to root/p/Item.class, so `root` itself can be used as a class path.
    const auto path = root / (ClassName(klass) + ".class");
    std::filesystem::create_directories(path.parent_path());
    WriteBytes(path, bytes ? *bytes : std::vector<std::uint8_t>{});
    return path;
}

// Recomputes (after stripping, when asked) every method's frames, and checks that the verifier
// passes the class; gives the class's verdict lines that are not kPassed.
std::string RecomputeAll(CClassFile& klass, const ClassHierarchy& hierarchy, bool strip) {
    std::string problems;
    // All methods are recomputed before the class is verified, so the verdicts describe the final
    // class. A method that fails adds a line and the loop goes on, so one call reports every
    // failing method.
    for (std::size_t i = 0; i < klass.Methods().size(); ++i) {
        if (!FindCodeAttribute(*klass.Methods()[i])) continue;
        if (strip) StripFrames(klass, i);
        FrameComputation computed = RecomputeFrames(klass, i, hierarchy);
        if (!computed.ok) problems += ClassName(klass) + " method " + std::to_string(i) + ": " + computed.error + "\n";
    }
    // This also catches frames that were computed without an error but do not hold. An empty
    // result means both steps succeeded for the whole class.
    for (const MethodVerdict& verdict : VerifyClass(klass, hierarchy)) {
        if (verdict.verdict != Verdict::kPassed) {
            problems += ClassName(klass) + "." + verdict.method + " @" + std::to_string(verdict.offset) + ": " +
                        verdict.reason + "\n";
        }
    }
    return problems;
}

TEST(FrameComputation, RecomputedFramesOfJavacClassesPassTheJvmAndTheProgramRunsTheSame) {
    VEL_REQUIRE_JDK();
    auto program = CompileJavaShared(kVariedProgram, {"--release", "17"});
    ASSERT_TRUE(program.ok) << program.error;
    std::vector<std::filesystem::path> sources{program.classes_dir};
    sources.insert(sources.end(), JdkBaseFolders().begin(), JdkBaseFolders().end());
    ArchiveHierarchy hierarchy(sources);
    TempDir dir;
    // The first round has to build the frames from nothing; the second starts with javac's tables
    // in place, which must not disturb the result.
    for (const bool strip : {true, false}) {
        // Separate roots keep the second round's files from replacing the first's.
        const auto root = dir.path() / (strip ? "stripped" : "kept");
        std::vector<JudgedClass> judged;
        for (const auto& file : program.classes) {
            CLogMemory log{kLogFailure};
            auto klass = LoadClass(file, &log);
            ASSERT_TRUE(klass);
            EXPECT_EQ(RecomputeAll(*klass, hierarchy, strip), "");
            // Saving matters beyond the judging: the java run below loads the program from these
            // files, so each class has to be written.
            judged.push_back({ClassName(*klass), Save(*klass, root)});
        }
        std::string error;
        auto verdicts = JudgeWithJvm(program.classes_dir.string(), judged, &error);
        ASSERT_EQ(verdicts.size(), judged.size()) << error;
        for (std::size_t i = 0; i < judged.size(); ++i) {
            EXPECT_TRUE(verdicts[i].accepted) << judged[i].first << ": " << verdicts[i].message;
        }
        auto original = RunCommand({*JdkTool("java"), "-cp", program.classes_dir.string(), "p.Item"});
        // The class path is `root` alone, so javac's own classes cannot stand in for a recomputed
        // one. Equal output shows that the program still behaves the same, which verification
        // alone would not.
        auto recomputed = RunCommand({*JdkTool("java"), "-Xverify:all", "-cp", root.string(), "p.Item"});
        EXPECT_EQ(original.exit_code, 0) << original.output;
        EXPECT_EQ(recomputed.output, original.output);
    }
}

TEST(FrameComputation, StrippedFramesOfLibraryClassesAreRecomputedAsTheJvmAccepts) {
    VEL_REQUIRE_JDK();
    ASSERT_FALSE(JdkBaseFolders().empty());
    // The library comes first and the JDK after it, so merges can follow superclasses from one
    // into the other.
    std::vector<std::filesystem::path> sources{kCommonsLang};
    sources.insert(sources.end(), JdkBaseFolders().begin(), JdkBaseFolders().end());
    ArchiveHierarchy hierarchy(sources);
    ArchiveError archive_error;
    auto jar = Archive::Open(kCommonsLang, &archive_error);
    ASSERT_TRUE(jar) << archive_error.reason;
    TempDir dir;
    std::vector<JudgedClass> judged;
    std::size_t taken = 0;
    // Takes every third entry of the jar, a sample that limits the running time. The step counts
    // all entries, including folders and resources, which are then passed over.
    for (std::size_t i = 0; i < jar->Entries().size(); i += 3) {
        const ArchiveEntry& entry = jar->Entries()[i];
        // Multi-release jars keep variants of classes for newer Java releases below META-INF/;
        // leaving them out keeps one class per name, as the saved paths need.
        if (!entry.name.ends_with(".class") || entry.name.starts_with("META-INF/")) continue;
        auto bytes = jar->Read(i, &archive_error);
        ASSERT_TRUE(bytes) << entry.name;
        CLogMemory log{kLogFailure};
        CClassFile klass{&log};
        ASSERT_TRUE(klass.LoadFromBytes(*bytes, entry.name));
        EXPECT_EQ(RecomputeAll(klass, hierarchy, true), "");
        judged.push_back({ClassName(klass), Save(klass, dir.path())});
        ++taken;
    }
    // Makes sure the sample was not nearly empty, since the checks in the loop say nothing about
    // entries passed over.
    ASSERT_GT(taken, 80u);
    std::string error;
    auto verdicts = JudgeWithJvm(kCommonsLang.string(), judged, &error);
    ASSERT_EQ(verdicts.size(), judged.size()) << error;
    for (std::size_t i = 0; i < judged.size(); ++i) {
        EXPECT_TRUE(verdicts[i].accepted) << judged[i].first << ": " << verdicts[i].message;
    }
}

// A class whose only method would merge two classes that no source provides.
const std::map<std::string, std::string> kMerging = {
    {"q/Pick.java",
     "package q;\n"
     "public class Pick {\n"
     "  public static Object pick(boolean b, Left l, Right r) { Object o; if (b) o = l; else o = r; return o; }\n"
     "  public static int dead(boolean b) { if (b) return 1; return 2; }\n"
     "}\n"},
    {"q/Left.java", "package q; public class Left extends Base {}\n"},
    {"q/Right.java", "package q; public class Right extends Base {}\n"},
    {"q/Base.java", "package q; public class Base {}\n"},
};

// Gives the index of the first method with this name, so overloads are not told apart. When there
// is none it gives the method count, which is not a valid index.
std::size_t MethodNamed(const CClassFile& klass, std::string_view name) {
    for (std::size_t i = 0; i < klass.Methods().size(); ++i) {
        const CONSTANT_Utf8_info* text = Utf8At(klass.Pool(), klass.Methods()[i]->NameIndex());
        if (text && text->String() == name) return i;
    }
    return klass.Methods().size();
}

TEST(FrameComputation, AMergeThroughAnUnknownClassIsAnErrorAndChangesNothing) {
    VEL_REQUIRE_JDK();
    auto build = CompileJavaShared(kMerging, {"--release", "17"});
    ASSERT_TRUE(build.ok) << build.error;
    // The hierarchy knows Left and the JDK, not Right: its superclass decides the merge.
    TempDir partial;
    std::filesystem::create_directories(partial.path() / "q");
    // Left and Base are copied and Right is left out, so Left's superclass chain is complete and
    // Right is the one class that can stop the merge.
    std::filesystem::copy_file(build.classes_dir / "q/Left.class", partial.path() / "q/Left.class");
    std::filesystem::copy_file(build.classes_dir / "q/Base.class", partial.path() / "q/Base.class");
    std::vector<std::filesystem::path> sources{partial.path()};
    sources.insert(sources.end(), JdkBaseFolders().begin(), JdkBaseFolders().end());
    ArchiveHierarchy hierarchy(sources);
    CLogMemory log{kLogFailure};
    auto klass = LoadClass(build.classes_dir / "q/Pick.class", &log);
    ASSERT_TRUE(klass);
    const std::size_t pick = MethodNamed(*klass, "pick");
    // Without its table, the type of `o` where the two branches meet has to be worked out from
    // Left and Right.
    StripFrames(*klass, pick);
    // Taken after stripping, so the comparison below shows what the failed computation did and not
    // what StripFrames did.
    const auto before = klass->Serialize();
    FrameComputation computed = RecomputeFrames(*klass, pick, hierarchy);
    EXPECT_FALSE(computed.ok);
    EXPECT_TRUE(computed.unknown_class);
    EXPECT_EQ(computed.error, "Unknown class q/Right");
    EXPECT_EQ(klass->Serialize(), before);
    // With Right known the merge is their superclass, as javac's frame says too.
    ArchiveHierarchy full({build.classes_dir, JdkBaseFolders()[0]});
    // Uses the same model again, which works because the failed attempt left it unchanged. Both
    // superclass chains now meet at q/Base.
    computed = RecomputeFrames(*klass, pick, full);
    EXPECT_TRUE(computed.ok) << computed.error;
    EXPECT_EQ(VerifyMethod(*klass, pick, full).verdict, Verdict::kPassed);
}

TEST(FrameComputation, UnreachableCodeBecomesNopsAndAthrowWithAFrame) {
    VEL_REQUIRE_JDK();
    auto build = CompileJavaShared(kMerging, {"--release", "17"});
    ASSERT_TRUE(build.ok) << build.error;
    ArchiveHierarchy hierarchy({build.classes_dir, JdkBaseFolders()[0]});
    CLogMemory log{kLogFailure};
    auto klass = LoadClass(build.classes_dir / "q/Pick.class", &log);
    ASSERT_TRUE(klass);
    const std::size_t dead = MethodNamed(*klass, "dead");
    CAttrCode* code = FindCodeAttribute(*klass->Methods()[dead]);
    // iload_0, ifeq 6, iconst_1, ireturn, iconst_2, ireturn: the test becomes goto 6 and a nop,
    // so that 3 to 5 is never reached.
    const std::vector<std::uint8_t> javac = {0x1A, 0x99, 0x00, 0x05, 0x04, 0xAC, 0x05, 0xAC};
    ASSERT_EQ(code->Code(), javac);
    // goto 6 takes the same 3 bytes as ifeq, and the nop replaces the iconst_1's predecessor at 3
    // by nothing that jumps, so 6 is reached only through the goto and the length stays 8.
    code->Code() = {0xA7, 0x00, 0x06, 0x00, 0x04, 0xAC, 0x05, 0xAC};
    FrameComputation computed = RecomputeFrames(*klass, dead, hierarchy);
    ASSERT_TRUE(computed.ok) << computed.error;
    EXPECT_EQ(computed.notes, std::vector<std::string>{"Unreachable code at 3 to 5 replaced by nop ... athrow"});
    // Bytes 3 to 5 become nop, nop, athrow. Type checking covers unreached code too and wants a
    // frame after a goto; ending in athrow keeps the stretch from running into 6.
    const std::vector<std::uint8_t> expected = {0xA7, 0x00, 0x06, 0x00, 0x00, 0xBF, 0x05, 0xAC};
    EXPECT_EQ(code->Code(), expected);
    EXPECT_EQ(VerifyMethod(*klass, dead, hierarchy).verdict, Verdict::kPassed);
    TempDir dir;
    std::string error;
    auto verdicts = JudgeWithJvm(build.classes_dir.string(), {{"q/Pick", Save(*klass, dir.path())}}, &error);
    ASSERT_EQ(verdicts.size(), 1u) << error;
    EXPECT_TRUE(verdicts[0].accepted) << verdicts[0].message;
}

// Writes the whole attribute and not just its instructions, so comparing two results also compares
// their frame tables.
std::vector<std::uint8_t> CodeBytes(const CAttrCode& code) {
    std::vector<std::uint8_t> bytes(code.Size());
    EXPECT_TRUE(code.Write(bytes));
    return bytes;
}

bool HasStackMapTable(const CClassFile& klass, const CAttrCode& code) {
    for (const auto& attribute : code.Attributes()) {
        if (Utf8At(klass.Pool(), attribute->NameIndex())->String() == "StackMapTable") return true;
    }
    return false;
}

// The table goes when no frame is needed any more, and the other methods keep their bytes.
TEST(FrameComputation, ACodeWithoutJumpsLosesItsTableAndOtherMethodsKeepTheirBytes) {
    VEL_REQUIRE_JDK();
    auto build = CompileJavaShared(kMerging, {"--release", "17"});
    ASSERT_TRUE(build.ok) << build.error;
    ArchiveHierarchy hierarchy({build.classes_dir, JdkBaseFolders()[0]});
    CLogMemory log{kLogFailure};
    auto klass = LoadClass(build.classes_dir / "q/Pick.class", &log);
    ASSERT_TRUE(klass);
    const std::size_t dead = MethodNamed(*klass, "dead");
    const std::size_t pick = MethodNamed(*klass, "pick");
    CAttrCode* code = FindCodeAttribute(*klass->Methods()[dead]);
    ASSERT_TRUE(HasStackMapTable(*klass, *code));
    // Copied before the other method is changed, because both methods live in the same class and
    // share its constant pool.
    const auto pick_before = CodeBytes(*FindCodeAttribute(*klass->Methods()[pick]));
    // Still 8 bytes, but control runs straight through, so no offset is a jump target and no frame
    // is needed.
    code->Code() = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0xAC};  // nops, iconst_2, ireturn
    FrameComputation computed = RecomputeFrames(*klass, dead, hierarchy);
    ASSERT_TRUE(computed.ok) << computed.error;
    EXPECT_FALSE(HasStackMapTable(*klass, *code));
    EXPECT_EQ(CodeBytes(*FindCodeAttribute(*klass->Methods()[pick])), pick_before);
    // And comes back, in javac's own form, when the jump does.
    code->Code() = {0x1A, 0x99, 0x00, 0x05, 0x04, 0xAC, 0x05, 0xAC};
    // The table was removed above, so it has to be created again here: ifeq at 1 jumps 5 ahead,
    // and 6 needs a frame.
    computed = RecomputeFrames(*klass, dead, hierarchy);
    ASSERT_TRUE(computed.ok) << computed.error;
    EXPECT_EQ(computed.notes, std::vector<std::string>{});
    // A fresh load supplies javac's bytes, as `klass` has been changed twice. Equality also
    // requires the new table to use the same constant pool index for its name.
    auto original = LoadClass(build.classes_dir / "q/Pick.class", &log);
    EXPECT_EQ(CodeBytes(*code), CodeBytes(*FindCodeAttribute(*original->Methods()[dead])));
}

}  // namespace
}  // namespace vel
