// Checks every method of each class as the JVM's verifier would before linking it, against the
// classes given, a class path and the JDK's own classes.

#include <cstdio>
#include <memory>

#include "base/ordered_parallel.h"
#include "commands.h"
#include "model/class_file.h"
#include "verify/archive_classes.h"
#include "verify/class_path.h"
#include "verify/class_summary.h"
#include "verify/class_verifier.h"
#include "verify/jdk_classes.h"

namespace vel::classtool {

namespace {

constexpr char kUsage[] = "usage: classtool verify [--classpath PATHS] PATH...\n";

struct VerifyArguments {
    std::string class_path;
    std::vector<std::string> paths;
};

// Returns nothing when the arguments cannot be used, and the caller then prints the usage line. A
// repeated --classpath replaces the earlier value and does not add to it.
std::optional<VerifyArguments> ParseArguments(const std::vector<std::string>& args) {
    VerifyArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--classpath") {
            if (i + 1 == args.size()) {
                std::fprintf(stderr, "classtool verify: --classpath needs the class path\n");
                return std::nullopt;
            }
            // Stepping i over the value keeps it from being read again as an option or a path.
            parsed.class_path = args[++i];
        } else if (args[i].starts_with("--classpath=")) {
            parsed.class_path = args[i].substr(std::string_view("--classpath=").size());
        } else if (args[i].starts_with("-")) {
            std::fprintf(stderr, "classtool verify: unknown option %s\n", args[i].c_str());
            return std::nullopt;
        } else {
            parsed.paths.push_back(args[i]);
        }
    }
    if (parsed.paths.empty()) return std::nullopt;
    return parsed;
}

enum class Outcome { kPassed, kFailed, kUnknown };

// What checking one class printed and came to.
struct ClassReport {
    // Gathered as text, not printed at once, because classes are checked in parallel and their
    // lines would interleave.
    std::string lines;
    Outcome outcome = Outcome::kPassed;
};

ClassReport Failed(const std::string& name, const std::string& reason) { return {name + ": " + reason + "\n", Outcome::kFailed}; }

// Runs for several classes at the same time, so it builds its own log and class object and shares
// only the const hierarchy. Each way of failing to load gives one line and no method checks.
ClassReport Verify(const ClassInput& input, const ClassHierarchy& hierarchy) {
    if (!input.bytes) return Failed(input.name, "cannot be loaded: " + input.failure);
    CLogDummy log;
    CClassFile klass(&log);
    if (!klass.LoadFromBytes(*input.bytes, std::filesystem::path(input.name))) {
        return Failed(input.name, "cannot be loaded: " + LoadErrorReason(klass.LastLoadError().value()));
    }
    // The JVM refuses the file before it looks at any method.
    if (klass.TrailingByteCount() != 0) return Failed(input.name, TrailingBytesNote(klass.TrailingByteCount()));
    ClassReport report;
    auto summary = SummaryOf(klass);
    // Without a summary the lines fall back on the input's name, so they can still be traced to a
    // class.
    const std::string class_name = summary ? summary->name : input.name;
    for (const MethodVerdict& verdict : VerifyClass(klass, hierarchy)) {
        if (verdict.verdict == Verdict::kPassed) continue;
        const bool refused = verdict.verdict == Verdict::kRefused;
        report.lines += class_name + "." + verdict.method + " offset " + std::to_string(verdict.offset) + ": " +
                        (refused ? "" : "unknown: ") + verdict.reason + "\n";
        // A refusal outranks an unknown, whatever the order of the methods: unknown, refused,
        // unknown ends as failed. The test for kPassed is what keeps a later unknown from hiding
        // an earlier refusal.
        if (refused) report.outcome = Outcome::kFailed;
        else if (report.outcome == Outcome::kPassed) report.outcome = Outcome::kUnknown;
    }
    return report;
}

// The classes the given ones are checked against: themselves, the archives that paths such as
// "app.jar!com/x/Y.class" name, the class path, then the JDK's classes.
ClassChain HierarchyFor(const std::vector<ClassInput>& inputs, const VerifyArguments& arguments) {
    std::vector<ClassSummary> given;
    for (const ClassInput& input : inputs) {
        // Inputs without bytes or without a summary add nothing to the hierarchy, but they stay in
        // the list and Verify still reports on them.
        if (!input.bytes) continue;
        if (auto summary = ReadClassSummary(*input.bytes)) given.push_back(std::move(*summary));
    }
    ClassChain chain;
    chain.Add(std::make_shared<ClassesInMemory>(std::move(given)));
    // Naming one entry brings in its whole archive, so the class can be checked against its
    // neighbours there though they are not verified themselves.
    for (const std::string& path : arguments.paths) {
        if (auto named = SplitEntryPath(path)) {
            chain.Add(std::make_shared<ArchiveClasses>(std::filesystem::path(named->archive), ClassLayout::kClassPath));
        }
    }
    ClassPath class_path = ParseClassPath(arguments.class_path);
    // Problems in the class path are reported without stopping the run; the sources that could be
    // used still join the chain.
    for (const std::string& problem : class_path.problems) std::fprintf(stderr, "classtool verify: %s\n", problem.c_str());
    for (auto& source : class_path.sources) chain.Add(std::move(source));
    auto jdk = InstalledJdkClasses();
    if (!jdk) std::fprintf(stderr, "classtool verify: no JDK found (JAVA_HOME, PATH): checks that need its classes are unknown\n");
    chain.Add(std::move(jdk));
    return chain;
}

}  // namespace

// Works in two passes. Every input is collected before the first check because a class may depend
// on one that comes later, as when Item.class is given before Base.class.
int RunVerify(const std::vector<std::string>& args) {
    auto arguments = ParseArguments(args);
    if (!arguments) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<ClassInput> inputs;
    ForEachClass(arguments->paths, [&inputs](ClassInput&& input) { inputs.push_back(std::move(input)); });
    const ClassChain hierarchy = HierarchyFor(inputs, *arguments);
    std::size_t passed = 0, failed = 0, unknown = 0;
    // The first callback does the checking and touches no shared counter. The second prints and
    // counts without a lock, so its calls must not overlap.
    ForEachInParallel(
        inputs.size(), CoreCount(), [&](std::size_t i) { return Verify(inputs[i], hierarchy); },
        [&](std::size_t, ClassReport report) {
            std::fputs(report.lines.c_str(), stdout);
            switch (report.outcome) {
                case Outcome::kPassed: ++passed; break;
                case Outcome::kFailed: ++failed; break;
                case Outcome::kUnknown: ++unknown; break;
            }
        });
    std::printf("%zu passed, %zu failed, %zu unknown\n", passed, failed, unknown);
    // Unknown classes do not affect the exit code: 5 passed, 0 failed and 2 unknown still gives 0.
    return failed == 0 ? 0 : 1;
}

}  // namespace vel::classtool
