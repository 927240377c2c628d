/*
 * Tests the verifier against javac's output and against the JVM itself. Valid classes must pass; a
 * small loop method is then damaged in known ways, and the verdict, wording and offset must match
 * both a table and what the JVM reports for the same class written to disk. Other tests cover a
 * class no source provides, the different treatment of class file versions 50 and 51, and
 * systematic byte changes. The table's first entry is also used by the version test, so its
 * position matters.
 */
#include "verify/class_verifier.h"

#include <gtest/gtest.h>

#include <functional>

#include "jvm_judge.h"
#include "model/attribute_bodies.h"
#include "model/code_attribute.h"
#include "verify/frame_computation.h"
#include "model/constant_pool.h"
#include "verify_fixtures.h"

namespace vel {
namespace {

using test::ArchiveHierarchy;
using test::JdkBaseFolders;
using test::LoadClass;

std::string Describe(const std::filesystem::path& file, const MethodVerdict& verdict) {
    return file.filename().string() + " " + verdict.method + " @" + std::to_string(verdict.offset) + ": " +
           verdict.reason;
}

TEST(ClassVerifier, EveryMethodOfJavacClassesPasses) {
    VEL_REQUIRE_JDK();
    ASSERT_FALSE(JdkBaseFolders().empty());
    // The two releases give class files of major version 52 and 61, both above 50, so a failed
    // type check cannot be rescued by type inference.
    for (const std::string release : {"8", "17"}) {
        auto build = test::CompileJavaShared(test::kVariedProgram, {"--release", release});
        ASSERT_TRUE(build.ok) << build.error;
        std::vector<std::filesystem::path> sources{build.classes_dir};
        sources.insert(sources.end(), JdkBaseFolders().begin(), JdkBaseFolders().end());
        ArchiveHierarchy hierarchy(sources);
        std::size_t methods = 0;
        for (const auto& file : build.classes) {
            CLogMemory log{kLogFailure};
            auto klass = LoadClass(file, &log);
            ASSERT_TRUE(klass) << file;
            for (const MethodVerdict& verdict : VerifyClass(*klass, hierarchy)) {
                ++methods;
                EXPECT_EQ(verdict.verdict, Verdict::kPassed) << release << " " << Describe(file, verdict);
            }
        }
        // Without this floor the test would also pass if no class or method had been visited.
        EXPECT_GT(methods, 20u);
    }
}

// loop needs frames but no class besides its own, while text returns one class as another type and
// so needs the hierarchy. The tests address these methods by index, so their order in the source
// counts.
const std::map<std::string, std::string> kFaults = {
    {"f/Faults.java",
     "package f;\n"
     "public class Faults {\n"
     "  public static int loop(int n) { int s = 0; for (int i = 0; i < n; i++) s += i; return s; }\n"
     "  public CharSequence text() { return new StringBuilder(\"x\"); }\n"
     "}\n"},
};

// javac's code of loop(int): the offsets the cases name.
//    0 iconst_0, 1 istore_1, 2 iconst_0, 3 istore_2, 4 iload_2, 5 iload_0, 6 if_icmpge 19,
//    9 iload_1, 10 iload_2, 11 iadd, 12 istore_1, 13 iinc 2 1, 16 goto 4, 19 iload_1, 20 ireturn
// with frames at 4 (append int int) and 19 (chop 1).
const std::vector<std::uint8_t> kLoopCode = {0x03, 0x3C, 0x03, 0x3D, 0x1C, 0x1A, 0xA2, 0x00, 0x0D, 0x1B, 0x1C,
                                             0x60, 0x3C, 0x84, 0x02, 0x01, 0xA7, 0xFF, 0xF4, 0x1B, 0xAC};

// One change to the code of loop and the outcome expected from it. An empty reason means the
// changed method is still valid, and its offset is then 0.
struct FaultCase {
    std::string name;
    std::function<void(CAttrCode&, const ConstantPool&)> change;
    std::string reason;  // ours, and the first line of the JVM's VerifyError
    std::size_t offset;
};

// Overwrites one byte in place, so the code keeps its length and the other instructions their
// offsets.
void SetByte(CAttrCode& code, std::size_t offset, std::uint8_t value) { code.Code()[offset] = value; }

// Jump operands are signed 16-bit distances from the jump's own offset. The goto at 16 holds
// 0xFFF4, -12, and goes to 4; 0xFFF7 is -9 and goes to 7, inside if_icmpge; 0xFF00 is -256 and
// goes to -240; 0x0003 goes to 19. With max_stack 1 the iload_2 at 4 still fits, and the iload_0
// at 5 overflows.
const std::vector<FaultCase>& FaultCases() {
    static const std::vector<FaultCase> cases = {
        {"frames removed",
         [](CAttrCode& code, const ConstantPool& pool) {
             // With the table gone, the first jump met is the if_icmpge at 6, so the error is
             // reported there and not at its target 19.
             std::erase_if(code.Attributes(), [&](const auto& attribute) {
                 return Utf8At(pool, attribute->NameIndex())->String() == "StackMapTable";
             });
         },
         "Expecting a stackmap frame at branch target 19", 6},
        {"iload_0 made fload_0", [](CAttrCode& code, const ConstantPool&) { SetByte(code, 5, 0x22); },
         "Bad local variable type", 5},
        {"ireturn made areturn", [](CAttrCode& code, const ConstantPool&) { SetByte(code, 20, 0xB0); },
         "Bad type on operand stack", 20},
        {"iconst_0 made pop", [](CAttrCode& code, const ConstantPool&) { SetByte(code, 0, 0x57); },
         "Operand stack underflow", 0},
        {"max_stack 1", [](CAttrCode& code, const ConstantPool&) { code.SetMaxStack(1); }, "Operand stack overflow", 5},
        {"goto into if_icmpge", [](CAttrCode& code, const ConstantPool&) { SetByte(code, 18, 0xF7); },
         "Expecting a stackmap frame at branch target 7", 16},
        {"goto before the code",
         [](CAttrCode& code, const ConstantPool&) { SetByte(code, 17, 0xFF); SetByte(code, 18, 0x00); },
         "Expecting a stackmap frame at branch target -240", 16},
        {"goto to the loop's end",
         // goto 19 leaves the loop with local 2 an int where the frame at 19 has none: allowed.
         [](CAttrCode& code, const ConstantPool&) { SetByte(code, 17, 0x00); SetByte(code, 18, 0x03); }, "", 0},
        {"istore_1 made fstore_1 after fconst",
         [](CAttrCode& code, const ConstantPool&) {
             // Both bytes change together: a float is pushed and stored, so these two instructions
             // are valid by themselves. The conflict appears only when control falls from 3 into
             // the frame at 4, which is why 4 is the expected offset.
             SetByte(code, 0, 0x0B);  // fconst_0
             SetByte(code, 1, 0x44);  // fstore_1: local 1 a float where the frame at 4 wants an int
         },
         "Instruction type does not match stack map", 4},
        {"iinc of a missing local", [](CAttrCode& code, const ConstantPool&) { SetByte(code, 14, 0x07); },
         "Local variable table overflow", 13},
    };
    return cases;
}

TEST(ClassVerifier, FaultsAreRefusedInTheJvmsWordsAtItsOffsets) {
    VEL_REQUIRE_JDK();
    auto build = test::CompileJavaShared(kFaults, {"--release", "17"});
    ASSERT_TRUE(build.ok) << build.error;
    ArchiveHierarchy hierarchy({build.classes_dir, JdkBaseFolders()[0]});
    test::TempDir dir;
    std::vector<test::JudgedClass> judged;
    // Each case loads the class afresh, because the change is made in the loaded model and would
    // otherwise carry over into the next case.
    for (std::size_t i = 0; i < FaultCases().size(); ++i) {
        const FaultCase& fault = FaultCases()[i];
        CLogMemory log{kLogFailure};
        auto klass = LoadClass(build.classes_dir / "f/Faults.class", &log);
        ASSERT_TRUE(klass);
        const std::size_t loop = 1;  // <init>, loop, text
        CAttrCode* code = FindCodeAttribute(*klass->Methods()[loop]);
        // The table's offsets hold only for exactly these bytes; another javac output stops the
        // test here instead of producing misleading mismatches.
        ASSERT_EQ(code->Code(), kLoopCode);
        fault.change(*code, klass->Pool());
        const MethodVerdict verdict = VerifyMethod(*klass, loop, hierarchy);
        EXPECT_EQ(verdict.method, "loop(I)I");
        EXPECT_EQ(verdict.verdict, fault.reason.empty() ? Verdict::kPassed : Verdict::kRefused) << fault.name;
        EXPECT_EQ(verdict.reason, fault.reason) << fault.name;
        EXPECT_EQ(verdict.offset, fault.offset) << fault.name;
        // All cases share the class name f/Faults, so each gets a numbered folder to keep its file
        // from overwriting the others.
        const auto file = dir.path() / std::to_string(i) / "f/Faults.class";
        std::filesystem::create_directories(file.parent_path());
        test::WriteBytes(file, *klass->Serialize());
        judged.push_back({"f/Faults", file});
    }
    std::string error;
    auto jvm = test::JudgeWithJvm(build.classes_dir.string(), judged, &error);
    // Verdicts are matched to cases by index below, so the counts must agree before the loop.
    ASSERT_EQ(jvm.size(), judged.size()) << error;
    for (std::size_t i = 0; i < jvm.size(); ++i) {
        const FaultCase& fault = FaultCases()[i];
        EXPECT_EQ(jvm[i].accepted, fault.reason.empty()) << fault.name << ": " << jvm[i].message;
        // An accepted class has no error, so there is no message or offset to compare.
        if (fault.reason.empty()) continue;
        EXPECT_EQ(jvm[i].message, fault.reason) << fault.name;
        EXPECT_EQ(jvm[i].offset, fault.offset) << fault.name;
    }
}

TEST(ClassVerifier, ACheckThatNeedsAClassNoSourceProvidesIsUnknown) {
    VEL_REQUIRE_JDK();
    auto build = test::CompileJavaShared(kFaults, {"--release", "17"});
    ASSERT_TRUE(build.ok) << build.error;
    CLogMemory log{kLogFailure};
    auto klass = LoadClass(build.classes_dir / "f/Faults.class", &log);
    ASSERT_TRUE(klass);
    // Without the JDK: StringBuilder returned as a CharSequence needs CharSequence's kind.
    ArchiveHierarchy own_classes({build.classes_dir});
    // Gives one verdict per method in class order: <init>, loop, text.
    const auto verdicts = VerifyClass(*klass, own_classes);
    ASSERT_EQ(verdicts.size(), 3u);
    EXPECT_EQ(verdicts[1].verdict, Verdict::kPassed);  // loop needs no other class
    EXPECT_EQ(verdicts[2].method, "text()Ljava/lang/CharSequence;");
    EXPECT_EQ(verdicts[2].verdict, Verdict::kUnknown);
    // Verification lets any object stand for an interface type, but for a class it needs a
    // superclass chain. Until CharSequence is found the verifier cannot tell which rule applies,
    // so the answer is unknown and not refused.
    EXPECT_EQ(verdicts[2].reason, "Unknown class java/lang/CharSequence");
    // new takes 3 bytes, dup 1, ldc 2 and invokespecial 3, which puts the areturn at 9.
    EXPECT_EQ(verdicts[2].offset, 9u);  // the areturn
    // The same loaded class now passes, so the unknown verdict came from the hierarchy alone.
    ArchiveHierarchy with_jdk({build.classes_dir, JdkBaseFolders()[0]});
    EXPECT_EQ(VerifyMethod(*klass, 2, with_jdk).verdict, Verdict::kPassed);
}

// Version 50 is checked by type checking, and when that fails, by type inference (so the JVM
// verified classes whose compilers wrote no frames); from version 51 on a failed check stands.
TEST(ClassVerifier, Version50FallsBackToTypeInference) {
    VEL_REQUIRE_JDK();
    auto build = test::CompileJavaShared(kFaults, {"--release", "17"});
    ASSERT_TRUE(build.ok) << build.error;
    ArchiveHierarchy hierarchy({build.classes_dir, JdkBaseFolders()[0]});
    test::TempDir dir;
    std::vector<test::JudgedClass> judged;
    for (const std::uint16_t version : {50, 51}) {
        CLogMemory log{kLogFailure};
        auto klass = LoadClass(build.classes_dir / "f/Faults.class", &log);
        ASSERT_TRUE(klass);
        // Only the version number changes; the code is still what javac wrote for release 17. Both
        // rounds therefore differ in nothing but the rule the version selects.
        klass->SetMajorVersion(version);
        // Relies on the first table entry being the one that removes the frames.
        FaultCases()[0].change(*FindCodeAttribute(*klass->Methods()[1]), klass->Pool());  // frames removed
        const MethodVerdict verdict = VerifyMethod(*klass, 1, hierarchy);
        EXPECT_EQ(verdict.reason, version == 50 ? "" : "Expecting a stackmap frame at branch target 19") << version;
        const auto file = dir.path() / std::to_string(version) / "f/Faults.class";
        std::filesystem::create_directories(file.parent_path());
        test::WriteBytes(file, *klass->Serialize());
        judged.push_back({"f/Faults", file});
    }
    std::string error;
    auto jvm = test::JudgeWithJvm(build.classes_dir.string(), judged, &error);
    ASSERT_EQ(jvm.size(), 2u) << error;
    // The results follow the order of the loop: index 0 is version 50, index 1 is version 51.
    EXPECT_TRUE(jvm[0].accepted) << jvm[0].message;
    EXPECT_EQ(jvm[1].message, "Expecting a stackmap frame at branch target 19");
}

// Every byte of every method's code and StackMapTable set to values that make hostile code: an
// undefined opcode or an index far out, wide, a small change. The verifier and frame
// computation must give an answer for each (a sanitized build checks that they stay in bounds),
// and refuse most.
TEST(ClassVerifier, HostileBytesInCodeAndFramesGetAnAnswer) {
    VEL_REQUIRE_JDK();
    auto build = test::CompileJavaShared(test::kVariedProgram, {"--release", "17"});
    ASSERT_TRUE(build.ok) << build.error;
    ArchiveHierarchy hierarchy({build.classes_dir, JdkBaseFolders()[0]});
    const auto bytes = test::ReadBytes(build.classes_dir / "p/Item.class");
    CLogMemory log{kLogFailure};
    // This one model is changed in place for every case, and each byte is put back before the next
    // is touched, so a case differs from javac's class in at most one byte.
    CClassFile klass{&log};
    ASSERT_TRUE(klass.LoadFromBytes(bytes, "Item.class"));
    std::size_t cases = 0, refused = 0, recomputed = 0;
    for (std::size_t method = 0; method < klass.Methods().size(); ++method) {
        CAttrCode* code = FindCodeAttribute(*klass.Methods()[method]);
        // Methods without a Code attribute, such as abstract ones, have no bytes to change.
        if (!code) continue;
        // The pointers lead into the model's own vectors, so writing through them changes what
        // VerifyMethod sees. They stay valid only while those vectors are neither replaced nor
        // removed.
        std::vector<std::vector<std::uint8_t>*> targets{&code->Code()};
        for (auto& attribute : code->Attributes()) {
            if (Utf8At(klass.Pool(), attribute->NameIndex())->String() != "StackMapTable") continue;
            // The table is reached as raw bytes, so its counts, tags and offsets can take values a
            // structured editor would not write.
            targets.push_back(&attribute->BodyAs<CAttrUnknown>()->Bytes());
        }
        for (std::vector<std::uint8_t>* target : targets) {
            for (std::size_t at = 0; at < target->size(); ++at) {
                const std::uint8_t original = (*target)[at];
                // 0xC4 is the wide prefix. Flipping the lowest bit gives a near neighbour:
                // iload_0, 0x1A, becomes iload_1, 0x1B. Where a byte already is 0xFF or 0xC4, that
                // case runs on the unchanged method.
                for (std::uint8_t value :
                     {std::uint8_t{0xFF}, std::uint8_t{0xC4}, static_cast<std::uint8_t>(original ^ 1)}) {
                    (*target)[at] = value;
                    ++cases;
                    const MethodVerdict verdict = VerifyMethod(klass, method, hierarchy);
                    // Adds 1 only for a refusal; passed and unknown verdicts both count against
                    // the required half.
                    refused += verdict.verdict == Verdict::kRefused;
                    // Frame computation changes the class: it works on a copy.
                    CClassFile copy{&log};
                    // Serializing after the change carries the altered byte into the copy, so
                    // frame computation meets the same code as the verifier did.
                    ASSERT_TRUE(copy.LoadFromBytes(*klass.Serialize(), "Item.class"));
                    recomputed += RecomputeFrames(copy, method, hierarchy).ok;
                }
                (*target)[at] = original;
            }
        }
    }
    std::cout << cases << " hostile methods: " << refused << " refused, frames computed for " << recomputed << "\n";
    // Three cases per byte: passing 4000 takes at least 1334 bytes of code and tables.
    EXPECT_GT(cases, 4000u);
    EXPECT_GT(refused, cases / 2);
    EXPECT_GT(recomputed, 0u);
}

}  // namespace
}  // namespace vel
