// A class compiled with line numbers keeps them through `vellmora /rdi`: the debugger shows the
// listing by default, and the original source once it chooses the stratum "Orig" (JDI's
// setDefaultStratum), at the same instruction's original line. Checked with a JDI client compiled
// here, on the classes as javac made them and after one and two restorations.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "java_build.h"
#include "model/attribute_bodies.h"
#include "model/class_file.h"
#include "rdi_support.h"
#include "strata_probe.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

using test::kVellmora;

const std::map<std::string, std::string> kProgram = {
    {"app/Lines.java", R"(package app;
public class Lines {
    static class Box {
        int value;
        Box(int value) { this.value = value; }
        int twice() {
            return value * 2;
        }
    }
    static int sum(int[] values) {
        int total = 0;
        for (int v : values) {
            if (v < 0) continue;
            total += v;
        }
        return total;
    }
    static String describe(int n) {
        switch (n) {
            case 0: return "zero";
            case 1: return "one";
            default:
                try {
                    return "many " + Integer.toString(n / (n - 2));
                } catch (ArithmeticException e) {
                    return "two";
                }
        }
    }
    public static void main(String[] args) {
        System.out.println(sum(new int[] {1, -2, 3}) + " " + describe(2) + " " + new Box(4).twice());
    }
}
)"},
};

// One line location as the probe prints it.
struct ProbedLocation {
    std::string method;
    std::size_t code_index = 0;
    std::string by_default;  // "source:line" in the class's default stratum
    std::string orig;        // in the stratum "Orig"
    std::string chosen;      // by default once the debugger chose "Orig"
};

struct Probe {
    std::string strata;  // "Java [Java, Orig]"
    std::vector<ProbedLocation> locations;
};

Probe RunProbe(const fs::path& probe_classes, const fs::path& classes, const std::string& class_name) {
    auto run = test::RunCommand({*test::JdkTool("java"), "-cp", probe_classes.string(), "probe.StrataProbe",
                                 classes.string(), "app.Lines", class_name});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    Probe probe;
    std::istringstream text(run.output);
    const std::regex at(R"(^at (\S+) (\d+) (\S+) (\S+) (\S+)$)");
    for (std::string line; std::getline(text, line);) {
        std::smatch m;
        if (line.starts_with("strata ")) probe.strata = line.substr(7);
        if (std::regex_match(line, m, at)) probe.locations.push_back({m[1], std::stoul(m[2]), m[3], m[4], m[5]});
    }
    EXPECT_FALSE(probe.locations.empty()) << run.output;
    return probe;
}

// The original line of the instruction at `code_index`: that of the last original location of the
// method at or before it.
std::string OriginalAt(const Probe& original, const std::string& method, std::size_t code_index) {
    std::string found = "absent:-1";
    for (const auto& location : original.locations) {
        if (location.method == method && location.code_index <= code_index) found = location.by_default;
    }
    return found;
}

std::string ListingLine(const std::vector<std::string>& listing, const std::string& where) {
    std::size_t line = std::stoul(where.substr(where.find(':') + 1));
    return line >= 1 && line <= listing.size() ? listing[line - 1] : "";
}

// Compiles the JDI client.
class RestoreSourceMap : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        probe = test::CompileJavaShared(test::kStrataProbeSource, {});
        ASSERT_TRUE(probe.ok) << probe.error;
    }
    test::TempDir temp;
    test::JavaBuild probe;
};

TEST_F(RestoreSourceMap, TheOriginalLinesStayReachableInTheStratumOrig) {
    auto build = test::CompileJava(temp.path() / "program", kProgram, {"-g"});
    ASSERT_TRUE(build.ok) << build.error;
    const fs::path classes = build.classes_dir;
    const struct {
        std::string name;
        fs::path file;
    } inspected[] = {{"app.Lines", classes / "app" / "Lines.class"}, {"app.Lines$Box", classes / "app" / "Lines$Box.class"}};

    std::map<std::string, Probe> before;
    for (const auto& c : inspected) {
        before[c.name] = RunProbe(probe.classes_dir, classes, c.name);
        EXPECT_EQ(before[c.name].strata, "Java [Java]");
    }
    const auto java_before = test::RunCommand({*test::JdkTool("java"), "-cp", classes.string(), "app.Lines"});
    ASSERT_EQ(java_before.exit_code, 0) << java_before.output;

    // Restored twice: the second run looks through the first one's map to the original lines.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("restoration " + std::to_string(round));
        for (const auto& c : inspected) {
            auto run = test::RunCommandSeparately({kVellmora, "/rdi", c.file.string()});
            ASSERT_EQ(run.exit_code, 0) << run.out << run.errors;
            EXPECT_EQ(run.errors, "");
        }
        for (const auto& c : inspected) {
            SCOPED_TRACE(c.name);
            fs::path vel = c.file;
            vel.replace_extension(".vel");
            const auto listing = test::ReadLines(vel);
            const Probe after = RunProbe(probe.classes_dir, classes, c.name);
            EXPECT_EQ(after.strata, "Java [Java, Orig]");
            std::size_t mapped = 0;
            for (const auto& location : after.locations) {
                SCOPED_TRACE(location.method + " " + std::to_string(location.code_index));
                // By default the listing, at the line that holds this instruction.
                ASSERT_TRUE(location.by_default.starts_with(vel.filename().string() + ":")) << location.by_default;
                char address[16];
                std::snprintf(address, sizeof address, "%08zX: ", location.code_index);
                EXPECT_TRUE(ListingLine(listing, location.by_default).starts_with(address));
                // In "Orig", and by default once chosen: the original source at the same instruction.
                std::string original = OriginalAt(before[c.name], location.method, location.code_index);
                EXPECT_EQ(location.orig, original);
                EXPECT_EQ(location.chosen, original);
                mapped += original.starts_with("Lines.java:");
            }
            EXPECT_GT(mapped, 5u);
        }
    }
    const auto java_after =
        test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", classes.string(), "app.Lines"});
    EXPECT_EQ(java_after.exit_code, 0) << java_after.output;
    EXPECT_EQ(java_after.output, java_before.output);
}

// Without line numbers there is nothing to keep: no source map. A source map that is not one this
// program made is kept byte for byte, and the run says that its lines now refer to the listing.
TEST_F(RestoreSourceMap, NoLinesGiveNoMapAndAForeignMapIsKept) {
    auto plain = test::CompileJava(temp.path() / "plain", kProgram, {"-g:none"});
    ASSERT_TRUE(plain.ok) << plain.error;
    const fs::path plain_class = plain.classes_dir / "app" / "Lines.class";
    auto run = test::RunCommandSeparately({kVellmora, "/rdi", plain_class.string()});
    ASSERT_EQ(run.exit_code, 0) << run.out << run.errors;
    EXPECT_EQ(RunProbe(probe.classes_dir, plain.classes_dir, "app.Lines").strata, "Java [Java]");

    auto foreign = test::CompileJava(temp.path() / "foreign", kProgram, {"-g"});
    ASSERT_TRUE(foreign.ok) << foreign.error;
    const fs::path foreign_class = foreign.classes_dir / "app" / "Lines.class";
    const std::string smap = "SMAP\nLines.java\nJSP\n*S JSP\n*F\n1 page.jsp\n*L\n1:3\n*E\n";
    {
        CLogDummy quiet;
        CClassFile klass(&quiet);
        ASSERT_TRUE(klass.Load(foreign_class.u16string()));
        auto name = FindOrAddUtf8(klass.Pool(), u"SourceDebugExtension", &quiet);
        std::vector<std::uint8_t> bytes(smap.begin(), smap.end());
        klass.Attributes().push_back(std::make_unique<attribute_info>(&quiet, &klass.Pool(), name,
                                                                      std::make_unique<CAttrUnknown>(&quiet, bytes)));
        ASSERT_TRUE(klass.Save(foreign_class.u16string())) << klass.LastSaveError();
    }
    run = test::RunCommandSeparately({kVellmora, "/rdi", foreign_class.string()});
    EXPECT_EQ(run.exit_code, 2) << run.out << run.errors;
    EXPECT_EQ(run.errors,
              "The class's SourceDebugExtension is kept as it was; its line numbers, and the class's own, now refer "
              "to lines of the listing.\n");
    EXPECT_TRUE(run.out.ends_with("Debug Info partly restored: see the messages above.\n")) << run.out;
    CLogDummy quiet;
    CClassFile restored(&quiet);
    ASSERT_TRUE(restored.Load(foreign_class.u16string()));
    std::size_t maps = 0;
    for (const auto& attribute : restored.Attributes()) {
        if (attribute->Kind() != kAttrSourceDebugExtension) continue;
        ++maps;
        const auto* body = attribute->BodyAs<CAttrUnknown>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(std::string(body->Bytes().begin(), body->Bytes().end()), smap);
    }
    EXPECT_EQ(maps, 1u);
}

}  // namespace
}  // namespace vel
