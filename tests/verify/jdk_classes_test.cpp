// The JDK's classes from its jmods and from its ct.sym, judged by what javap prints of the running
// JDK's classes; how the JDK is found from JAVA_HOME and PATH; its release.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/plain_text.h"
#include "java_build.h"
#include "verify/archive_classes.h"
#include "verify/jdk_classes.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// The folder of the JDK whose tools the tests run.
fs::path RunningJdkHome() { return fs::canonical(*test::JdkTool("javac")).parent_path().parent_path(); }

// "java.util.Map$Entry<K, V>" -> "java/util/Map$Entry": the binary name without type arguments.
std::string InternalName(std::string_view source_name) {
    std::string name;
    int depth = 0;
    for (char c : source_name) {
        if (c == '<') ++depth;
        if (depth == 0) name += c == '.' ? '/' : c;
        if (c == '>') --depth;
    }
    return name;
}

// The summary javap's declaration line says ("public final class java.lang.String implements
// java.io.Serializable, java.lang.Comparable<java.lang.String>, ... {").
ClassSummary SummaryOfJavapLine(std::string_view line) {
    std::vector<std::string> words;  // type arguments kept with their type, commas dropped
    std::string word;
    int depth = 0;
    for (char c : line) {
        depth += (c == '<') - (c == '>');
        if (depth == 0 && (c == ' ' || c == ',' || c == '{')) {
            if (!word.empty()) words.push_back(std::exchange(word, {}));
        } else {
            word += c;
        }
    }
    ClassSummary summary;
    std::vector<std::string> extends;
    std::vector<std::string>* list = nullptr;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "class" || words[i] == "interface") {
            summary.is_interface = words[i] == "interface";
            summary.name = InternalName(words[++i]);
        } else if (words[i] == "extends") {
            list = &extends;
        } else if (words[i] == "implements") {
            list = &summary.interfaces;
        } else if (list) {
            list->push_back(InternalName(words[i]));
        }
    }
    // javap leaves out "extends java.lang.Object", and an interface's "extends" names interfaces.
    if (summary.is_interface) {
        summary.interfaces = extends;
        summary.super_name = "java/lang/Object";
    } else if (summary.name != "java/lang/Object") {
        summary.super_name = extends.empty() ? "java/lang/Object" : extends.front();
    }
    return summary;
}

// What javap prints of the running JDK's classes, in their order.
std::vector<ClassSummary> JavapSummaries(const std::vector<std::string>& classes) {
    auto run = test::RunJdkToolCached("javap", classes);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    std::vector<ClassSummary> summaries;
    for (std::string_view line : SplitLines(run.output)) {
        if (!line.starts_with(' ') && line.ends_with('{')) summaries.push_back(SummaryOfJavapLine(line));
    }
    return summaries;
}

// A JDK folder of its own: links to the running JDK's ct.sym or jmods, and a `release` file.
fs::path MakeJdkHome(const fs::path& home, bool with_jmods, bool with_ct_sym) {
    const fs::path real = RunningJdkHome();
    fs::create_directories(home / "bin");
    fs::create_directories(home / "lib");
    if (with_jmods) fs::create_directory_symlink(real / "jmods", home / "jmods");
    if (with_ct_sym) fs::create_symlink(real / "lib" / "ct.sym", home / "lib" / "ct.sym");
    fs::copy_file(real / "release", home / "release");
    return home;
}

// A program file that may be run.
void WriteTool(const fs::path& file, bool runnable = true) {
    fs::create_directories(file.parent_path());
    test::WriteBytes(file, {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'});
    fs::permissions(file, runnable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

// The JDK's classes from its jmods, from its ct.sym alone, and as the environment finds them, are
// the classes javap shows: superclass, interfaces and kind.
TEST(JdkClasses, ClassesAreWhatJavapShows) {
    VEL_REQUIRE_JDK();
    const std::vector<std::string> classes = {"java.lang.Object",   "java.lang.String",   "java.util.ArrayList",
                                              "java.util.Map$Entry", "java.util.List",     "java.lang.Enum",
                                              "java.util.HashMap",  "java.lang.Runnable", "java.io.FileInputStream"};
    const auto expected = JavapSummaries(classes);
    ASSERT_EQ(expected.size(), classes.size());
    ASSERT_EQ(expected[1].interfaces.size(), 5u);  // the parse itself: String's interfaces since 12

    test::TempDir temp;
    const struct {
        const char* what;
        std::shared_ptr<const ClassHierarchy> source;
    } sources[] = {
        {"jmods", JdkClasses(RunningJdkHome())},
        {"ct.sym", JdkClasses(MakeJdkHome(temp.path() / "ct", false, true))},
        {"installed", InstalledJdkClasses()},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.what);
        ASSERT_TRUE(source.source);
        for (const ClassSummary& summary : expected) EXPECT_EQ(source.source->Find(summary.name), summary);
        EXPECT_EQ(source.source->Find("java/lang/NoSuchClass"), std::nullopt);
    }
    // Classes of modules other than java.base, and classes that are not exported.
    auto jmods = JdkClasses(RunningJdkHome());
    EXPECT_TRUE(jmods->Find("javax/swing/JFrame"));
    EXPECT_TRUE(jmods->Find("jdk/internal/misc/Unsafe"));
    EXPECT_EQ(JdkClasses(MakeJdkHome(temp.path() / "none", false, false)), nullptr);
}

// ct.sym holds the classes of each release javac compiles for; the source gives those of the
// release asked for, or of the newest release before it that ct.sym describes.
TEST(JdkClasses, CtSymGivesTheClassesOfTheRelease) {
    VEL_REQUIRE_JDK();
    const fs::path ct_sym = RunningJdkHome() / "lib" / "ct.sym";
    const std::vector<std::string> string_8 = {"java/io/Serializable", "java/lang/Comparable", "java/lang/CharSequence"};
    std::vector<std::string> string_12 = string_8;
    string_12.insert(string_12.end(), {"java/lang/constant/Constable", "java/lang/constant/ConstantDesc"});
    const ClassSummary record{"java/lang/Record", "java/lang/Object", {}, false};
    const struct {
        int release;
        const char* name;
        std::optional<ClassSummary> expected;
    } cases[] = {
        {8, "java/lang/String", ClassSummary{"java/lang/String", "java/lang/Object", string_8, false}},
        {12, "java/lang/String", ClassSummary{"java/lang/String", "java/lang/Object", string_12, false}},
        {8, "java/lang/Record", std::nullopt},     // records came with 16
        {16, "java/lang/Record", record},
        {99, "java/lang/Record", record},          // a release ct.sym does not reach: its newest
        {0, "java/lang/Record", record},           // no release known: the newest
        {8, "javax/xml/bind/JAXBContext", ClassSummary{"javax/xml/bind/JAXBContext", "java/lang/Object", {}, false}},
        {11, "javax/xml/bind/JAXBContext", std::nullopt},  // removed with its module in 11
    };
    for (const auto& c : cases) {
        ArchiveClasses source(ct_sym, ClassLayout::kCtSym, c.release);
        EXPECT_EQ(source.Find(c.name), c.expected) << c.name << " of release " << c.release;
    }
}

// JAVA_HOME when it holds classes; else the folder above the bin of javac, then java, on PATH, with
// links resolved; never a folder without classes.
TEST(JdkClasses, HomeIsFoundFromJavaHomeOrThePath) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    const fs::path root = temp.path();
    const fs::path jdk = MakeJdkHome(root / "jdk", true, false);
    WriteTool(jdk / "bin" / "javac");
    const fs::path jre = MakeJdkHome(root / "jre", false, true);
    WriteTool(jre / "bin" / "java");
    const fs::path empty = root / "empty";
    WriteTool(empty / "bin" / "javac");
    WriteTool(root / "locked" / "bin" / "javac", false);
    fs::create_directories(root / "links");
    fs::create_symlink(jdk / "bin" / "javac", root / "links" / "javac");
    fs::create_symlink(jre / "bin" / "java", root / "links" / "java");
    const std::string links = (root / "links").string();
    const std::string locked = (root / "locked" / "bin").string();

    const struct {
        std::string java_home, path;
        std::optional<fs::path> expected;
    } cases[] = {
        {jre.string(), links, jre},
        {empty.string(), links, jdk},                                     // JAVA_HOME without classes
        {"", "::" + locked + ":" + links, jdk},                            // a javac that may not be run
        {"", (jre / "bin").string() + ":" + links, jdk},                   // javac before java
        {"", (empty / "bin").string() + ":" + (jre / "bin").string(), jre},  // javac's folder without classes
        {"", (root / "nothing").string(), std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindJdkHome(c.java_home, c.path), c.expected) << "JAVA_HOME=" << c.java_home << " PATH=" << c.path;
    }
}

TEST(JdkClasses, ReleaseIsReadFromTheReleaseFile) {
    test::TempDir temp;
    const struct {
        const char* text;
        std::optional<int> release;
    } cases[] = {
        {"IMPLEMENTOR=\"Debian\"\nJAVA_VERSION=\"17.0.15\"\nOS_NAME=\"Linux\"\n", 17},
        {"JAVA_VERSION=\"1.8.0_392\"\r\n", 8},
        {"JAVA_VERSION=\"21\"", 21},
        {"JAVA_VERSION=\"21-ea\"\n", 21},
        {"JAVA_RUNTIME_VERSION=\"17.0.15+6\"\n", std::nullopt},
        {"JAVA_VERSION=\"x\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string_view text = c.text;
        test::WriteBytes(temp.path() / "release", std::vector<std::uint8_t>(text.begin(), text.end()));
        EXPECT_EQ(JdkRelease(temp.path()), c.release) << c.text;
    }
    EXPECT_EQ(JdkRelease(temp.path() / "missing"), std::nullopt);
}

}  // namespace
}  // namespace vel
