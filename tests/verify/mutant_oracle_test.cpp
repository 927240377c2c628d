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

TEST(MutantOracle, VerifierAgreesWithTheJvm) {
    VEL_REQUIRE_JDK();
    TempDir dir;
    auto mutator = CompileJava(dir.path() / "mutator", {{"Mutator.java", TestJavaSource("Mutator.java")}},
                               {"-cp", kAsmJars});
    ASSERT_TRUE(mutator.ok) << mutator.error;
    auto program = CompileJavaShared(kVariedProgram, {"--release", "17"});
    ASSERT_TRUE(program.ok) << program.error;
    std::string error;
    auto jdk = ExtractJdkModules(dir.path() / "jdk", {"java.base", "java.compiler", "jdk.compiler"}, &error);
    ASSERT_EQ(jdk.size(), 3u) << error;
    const auto javac_classes = jdk[2] / "com/sun/tools/javac/code";

    const auto out = dir.path() / "mutants";
    auto made = RunCommand({*JdkTool("java"), "-cp", mutator.classes_dir.string() + ":" + kAsmJars, "Mutator",
                            out.string(), "14", "all", kCommonsLang.string(), javac_classes.string(),
                            program.classes_dir.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const auto mutants = ReadManifest(out / "manifest.txt");
    ASSERT_GT(mutants.size(), 500u);

    std::vector<JudgedClass> judged;
    for (const Mutant& mutant : mutants) judged.push_back({mutant.class_name, out / ("m" + mutant.number + ".class")});
    const std::string class_path = program.classes_dir.string() + ":" + kCommonsLang.string() + ":" + jdk[2].string();
    auto jvm = JudgeWithJvm(class_path, judged, &error);
    ASSERT_EQ(jvm.size(), mutants.size()) << error;

    ArchiveHierarchy hierarchy({program.classes_dir, kCommonsLang, jdk[0], jdk[1], jdk[2]});
    std::size_t refused = 0, refused_flagged = 0, accepted = 0, accepted_flagged = 0, unknown = 0, same_reason = 0,
                same_offset = 0;
    std::ostringstream disagreements;
    for (std::size_t i = 0; i < mutants.size(); ++i) {
        if (!jvm[i].accepted && !jvm[i].RefusedByVerifier()) continue;  // a linkage fault, not the verifier's
        const OurVerdict ours = VerifyMutant(judged[i].second, hierarchy);
        unknown += ours.unknown;
        const bool agree = ours.refused != jvm[i].accepted;
        if (jvm[i].accepted) {
            ++accepted;
            accepted_flagged += ours.refused;
        } else {
            ++refused;
            refused_flagged += ours.refused;
            const bool reason_agrees = ours.refused && ours.reason.find(": " + jvm[i].message) != std::string::npos;
            same_reason += reason_agrees;
            same_offset += ours.refused && jvm[i].offset && ours.offset == *jvm[i].offset;
        }
        if (!agree) {
            disagreements << "m" << mutants[i].number << " " << mutants[i].kind << " " << mutants[i].class_name << "."
                          << mutants[i].method << ": JVM " << (jvm[i].accepted ? "OK" : jvm[i].message) << " @"
                          << (jvm[i].offset ? std::to_string(*jvm[i].offset) : "-") << "; ours "
                          << (ours.reason.empty() ? "passed" : ours.reason) << "\n";
        }
    }
    const double found = 100.0 * static_cast<double>(refused_flagged) / static_cast<double>(std::max<std::size_t>(refused, 1));
    const double false_alarms =
        100.0 * static_cast<double>(accepted_flagged) / static_cast<double>(std::max<std::size_t>(accepted, 1));
    std::cout << mutants.size() << " mutants; the JVM refused " << refused << ", the verifier flagged "
              << refused_flagged << " of them (" << found << " %, the JVM's reason in " << same_reason
              << ", its offset in " << same_offset << "); the JVM accepted " << accepted << ", the verifier flagged " << accepted_flagged << " ("
              << false_alarms << " %); unknown classes in " << unknown << "\n"
              << disagreements.str();
    EXPECT_GT(refused, 300u);
    EXPECT_GT(accepted, 50u);
    EXPECT_GE(found, 90.0);
    EXPECT_LE(false_alarms, 1.0);
    EXPECT_EQ(unknown, 0u);
}

}  // namespace
}  // namespace vel
