// The verifier against the JVM on mutants of real classes: each mutant changes one method of a
// class of commons-lang3, of javac or of a test program a little (java/Mutator.java, with ASM), the
// JVM judges every mutant, and the verifier must flag at least 90 % of those the JVM refuses and at
// most 1 % of those it accepts.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "jvm_judge.h"
#include "verify/class_verifier.h"
#include "verify_fixtures.h"

namespace vel {
namespace {

using namespace vel::test;

using JavaBuild = test::JavaBuild;

const std::string kAsmJars = "/usr/share/java/asm.jar:/usr/share/java/asm-tree.jar";
const std::filesystem::path kCommonsLang = "/usr/share/java/commons-lang3.jar";

struct Mutant {
    std::string number;
    std::string kind;
    std::string class_name;
    std::string method;
};

std::vector<Mutant> ReadManifest(const std::filesystem::path& file) {
    std::vector<Mutant> mutants;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        Mutant mutant;
        std::getline(fields, mutant.number, '\t');
        std::getline(fields, mutant.kind, '\t');
        std::getline(fields, mutant.class_name, '\t');
        std::getline(fields, mutant.method, '\t');
        mutants.push_back(mutant);
    }
    return mutants;
}

// The verifier's verdict on the whole mutant class (the JVM verifies every method of it).
struct OurVerdict {
    bool refused = false;
    bool unknown = false;
    std::string reason;
    std::size_t offset = 0;
};

OurVerdict VerifyMutant(const std::filesystem::path& file, const ClassHierarchy& hierarchy) {
    CLogMemory log{kLogFailure};
    auto klass = LoadClass(file, &log);
    if (!klass) return {true, false, "does not load"};
    OurVerdict ours;
    for (const MethodVerdict& verdict : VerifyClass(*klass, hierarchy)) {
        if (verdict.verdict == Verdict::kRefused && !ours.refused) {
            ours.refused = true;
            ours.offset = verdict.offset;
            ours.reason = verdict.method + " @" + std::to_string(verdict.offset) + ": " + verdict.reason;
        }
        if (verdict.verdict == Verdict::kUnknown) {
            ours.unknown = true;
            if (ours.reason.empty()) ours.reason = verdict.reason;
        }
    }
    return ours;
}

// What the mutants need, made once for the suite: the mutator, the test program, the JDK's classes
// (java.base, and javac's own as mutants and their hierarchy).
class MutantOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!JdkTool("javac")) return;
        shared_ = new Shared();
        Shared& s = *shared_;
        s.mutator = CompileJava(s.dir.path() / "mutator",
                                {{"Mutator.java", TestJavaSource("Mutator.java")},
                                 {"Subroutines.java", TestJavaSource("Subroutines.java")}},
                                {"-cp", kAsmJars});
        s.program = CompileJavaShared(kVariedProgram, {"--release", "17"});
        s.jdk = ExtractJdkModules(s.dir.path() / "jdk", {"java.base", "java.compiler", "jdk.compiler"}, &s.error);
    }
    static void TearDownTestSuite() {
        delete shared_;
        shared_ = nullptr;
    }

    struct Shared {
        TempDir dir;
        JavaBuild mutator;
        JavaBuild program;
        std::vector<std::filesystem::path> jdk;
        std::string error;
    };

    struct Figures {
        std::size_t mutants = 0, refused = 0, refused_flagged = 0, accepted = 0, accepted_flagged = 0, unknown = 0,
                    same_reason = 0, same_offset = 0;
        std::string disagreements;

        double Found() const { return 100.0 * static_cast<double>(refused_flagged) / static_cast<double>(std::max<std::size_t>(refused, 1)); }
        double FalseAlarms() const {
            return 100.0 * static_cast<double>(accepted_flagged) / static_cast<double>(std::max<std::size_t>(accepted, 1));
        }
    };

    // Makes the mutants of `inputs` in `mode` (see Mutator.java), lets the JVM and the verifier
    // judge them, and prints the figures.
    static Figures Judge(const std::string& mode, const std::vector<std::filesystem::path>& inputs,
                         const std::vector<std::filesystem::path>& class_path) {
        Shared& s = *shared_;
        Figures figures;
        const auto out = s.dir.path() / ("mutants-" + mode);
        std::vector<std::string> command{*JdkTool("java"), "-cp", s.mutator.classes_dir.string() + ":" + kAsmJars,
                                         "Mutator", out.string(), "14", mode};
        for (const auto& input : inputs) command.push_back(input.string());
        auto made = RunCommand(command);
        EXPECT_EQ(made.exit_code, 0) << made.output;
        const auto mutants = ReadManifest(out / "manifest.txt");
        figures.mutants = mutants.size();

        std::vector<JudgedClass> judged;
        for (const Mutant& mutant : mutants) judged.push_back({mutant.class_name, out / ("m" + mutant.number + ".class")});
        std::string joined, error;
        for (const auto& entry : class_path) joined += (joined.empty() ? "" : ":") + entry.string();
        auto jvm = JudgeWithJvm(joined, judged, &error);
        EXPECT_EQ(jvm.size(), mutants.size()) << error;
        if (jvm.size() != mutants.size()) return figures;

        std::vector<std::filesystem::path> sources = class_path;
        sources.insert(sources.end(), s.jdk.begin(), s.jdk.end());
        ArchiveHierarchy hierarchy(sources);
        std::ostringstream disagreements;
        for (std::size_t i = 0; i < mutants.size(); ++i) {
            if (!jvm[i].accepted && !jvm[i].RefusedByVerifier()) continue;  // a linkage fault, not the verifier's
            const OurVerdict ours = VerifyMutant(judged[i].second, hierarchy);
            figures.unknown += ours.unknown;
            if (jvm[i].accepted) {
                ++figures.accepted;
                figures.accepted_flagged += ours.refused;
            } else {
                ++figures.refused;
                figures.refused_flagged += ours.refused;
                figures.same_reason += ours.refused && ours.reason.find(": " + jvm[i].message) != std::string::npos;
                figures.same_offset += ours.refused && jvm[i].offset && ours.offset == *jvm[i].offset;
            }
            if (ours.refused == jvm[i].accepted) {
                disagreements << "m" << mutants[i].number << " " << mutants[i].kind << " " << mutants[i].class_name
                              << "." << mutants[i].method << ": JVM " << (jvm[i].accepted ? "OK" : jvm[i].message)
                              << " @" << (jvm[i].offset ? std::to_string(*jvm[i].offset) : "-") << "; ours "
                              << (ours.reason.empty() ? "passed" : ours.reason) << "\n";
            }
        }
        figures.disagreements = disagreements.str();
        std::cout << mode << ": " << figures.mutants << " mutants; the JVM refused " << figures.refused
                  << ", the verifier flagged " << figures.refused_flagged << " of them (" << figures.Found()
                  << " %, the JVM's reason in " << figures.same_reason << ", its offset in " << figures.same_offset
                  << "); the JVM accepted " << figures.accepted << ", the verifier flagged " << figures.accepted_flagged
                  << " (" << figures.FalseAlarms() << " %); unknown classes in " << figures.unknown << "\n"
                  << figures.disagreements;
        return figures;
    }

    static Shared* shared_;
};

MutantOracle::Shared* MutantOracle::shared_ = nullptr;

TEST_F(MutantOracle, TypeCheckingAgreesWithTheJvm) {
    VEL_REQUIRE_JDK();
    ASSERT_TRUE(shared_->mutator.ok) << shared_->mutator.error;
    ASSERT_TRUE(shared_->program.ok) << shared_->program.error;
    ASSERT_EQ(shared_->jdk.size(), 3u) << shared_->error;
    const auto& jdk = shared_->jdk;
    Figures figures = Judge("all", {kCommonsLang, jdk[2] / "com/sun/tools/javac/code", shared_->program.classes_dir},
                            {shared_->program.classes_dir, kCommonsLang, jdk[2]});
    EXPECT_GT(figures.refused, 300u);
    EXPECT_GT(figures.accepted, 50u);
    EXPECT_GE(figures.Found(), 90.0);
    EXPECT_LE(figures.FalseAlarms(), 1.0);
    EXPECT_EQ(figures.unknown, 0u);
}

// Classes of version 49 (without frames, some with jsr and ret subroutines) and their mutants:
// the JVM checks them by type inference.
TEST_F(MutantOracle, TypeInferenceAgreesWithTheJvm) {
    VEL_REQUIRE_JDK();
    ASSERT_TRUE(shared_->mutator.ok) << shared_->mutator.error;
    ASSERT_EQ(shared_->jdk.size(), 3u) << shared_->error;
    const auto subroutines = shared_->dir.path() / "subroutines";
    auto written = RunCommand({*JdkTool("java"), "-cp", shared_->mutator.classes_dir.string() + ":" + kAsmJars,
                               "Subroutines", subroutines.string()});
    ASSERT_EQ(written.exit_code, 0) << written.output;
    Figures figures = Judge("old", {kCommonsLang, subroutines}, {kCommonsLang, subroutines});
    EXPECT_GT(figures.refused, 200u);
    EXPECT_GT(figures.accepted, 50u);
    EXPECT_GE(figures.Found(), 90.0);
    EXPECT_LE(figures.FalseAlarms(), 1.0);
    EXPECT_EQ(figures.unknown, 0u);
}

}  // namespace
}  // namespace vel
