// `vellmora /rdi` on jars and folders: a jar of classes compiled without debug information, a copy
// of a real library jar, a signed jar, and archives it must refuse or can only partly restore. The
// JVM (loading and verifying every class, running the program), Python's zipfile (the other entries
// byte for byte) and the debugger (stepping through a listing of app.vel) are the judges.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <sstream>

#include "base/text_convert.h"
#include "class_builder.h"
#include "debugger_session.h"
#include "java_build.h"
#include "rdi_support.h"
#include "zip_judge.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

using test::kVellmora;

const std::string kDamage = std::string(VELLMORA_SOURCE_DIR) + "/tests/support/damage_zip_entry.py";

std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> ClassEntries(const std::vector<test::JudgedEntry>& entries) {
    std::vector<std::string> classes;
    for (const auto& entry : entries) {
        if (entry.name.ends_with(".class")) classes.push_back(entry.name);
    }
    return classes;
}

// After /rdi: the same entries in the same order, every entry but the classes byte for byte, every
// class changed in its contents only.
void ExpectOnlyClassesChanged(const std::vector<test::JudgedEntry>& before, const std::vector<test::JudgedEntry>& after) {
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        EXPECT_EQ(before[i].kept, after[i].kept);
        if (before[i].name.ends_with(".class")) EXPECT_NE(before[i].content, after[i].content);
        else EXPECT_EQ(before[i].content, after[i].content);
    }
}

// Loads every class of a jar by a loader of its own without initialising it, and links it (the
// JVM verifies it then, under -Xverify:all); prints "FAIL name: reason" for each that fails.
constexpr const char* kLinkEach = R"(import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;
import java.util.Collections;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
public final class LinkEach {
    public static void main(String[] args) throws Exception {
        URL jar = new File(args[0]).toURI().toURL();
        int linked = 0;
        try (ZipFile zip = new ZipFile(args[0]);
             URLClassLoader loader = new URLClassLoader(new URL[] {jar}, ClassLoader.getPlatformClassLoader())) {
            for (ZipEntry entry : Collections.list(zip.entries())) {
                String name = entry.getName();
                if (!name.endsWith(".class") || name.startsWith("META-INF/") || name.endsWith("module-info.class")) continue;
                String binary = name.substring(0, name.length() - 6).replace('/', '.');
                try {
                    Class.forName(binary, false, loader).getDeclaredMethods();  // links, so verifies
                    linked++;
                } catch (Throwable failure) {
                    System.out.println("FAIL " + binary + ": " + failure);
                }
            }
        }
        System.out.println("LINKED " + linked);
    }
})";

// What LinkEach printed for the jar under -Xverify:all.
std::string LinkEach(const fs::path& jar) {
    auto build = test::CompileJavaShared({{"LinkEach.java", kLinkEach}}, {});
    EXPECT_TRUE(build.ok) << build.error;
    auto run = test::RunCommand(
        {*test::JdkTool("java"), "-Xverify:all", "-cp", build.classes_dir.string(), "LinkEach", jar.string()});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return run.output;
}

test::SeparateOutput Rdi(const fs::path& path) { return test::RunCommandSeparately({kVellmora, "/rdi", path.string()}); }

std::string RunMain(const fs::path& class_path) {
    auto java = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", class_path.string(), "app.Main"});
    EXPECT_EQ(java.exit_code, 0) << java.output;
    return java.output;
}

// The debugged program compiled without debug information and packed into app.jar with a
// resource file, folders and a manifest naming its main class.
class RestoreJar : public ::testing::Test {
protected:
    void SetUp() override {
        VEL_REQUIRE_JDK();
        build_ = test::CompileJava(temp_.path() / "java", test::DebuggedProgram(), {"--release", "8", "-g:none"});
        ASSERT_TRUE(build_.ok) << build_.error;
        fs::create_directories(build_.classes_dir / "res");
        test::WriteBytes(build_.classes_dir / "res" / "data.txt", {'d', 'a', 't', 'a', '\n'});
        jar_ = temp_.path() / "app.jar";
        auto jar = test::RunCommand({*test::JdkTool("jar"), "--create", "--file", jar_.string(), "--main-class",
                                     "app.Main", "-C", build_.classes_dir.string(), "."});
        ASSERT_EQ(jar.exit_code, 0) << jar.output;
        output_before_ = RunMain(jar_);
        raw_before_ = test::JudgeEntries(jar_);
    }

    test::TempDir temp_;
    test::JavaBuild build_;
    fs::path jar_;
    std::string output_before_;
    std::vector<test::JudgedEntry> raw_before_;
};

TEST_F(RestoreJar, EveryClassIsRestoredLoadsAndIsDebuggedOnItsListing) {
    const auto classes = ClassEntries(raw_before_);
    ASSERT_EQ(classes.size(), build_.classes.size());
    auto run = Rdi(jar_);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.out, "Restoring Debug Info for: " + jar_.string() + "...\nDebug Info restored successfully in " +
                           std::to_string(classes.size()) + " classes of " + jar_.string() + ".\n");

    ExpectOnlyClassesChanged(raw_before_, test::JudgeEntries(jar_));
    const fs::path listings = temp_.path() / "app.vel";
    for (const auto& entry : classes) {
        fs::path listing = listings / entry;
        listing.replace_extension(".vel");
        EXPECT_TRUE(fs::is_regular_file(listing)) << listing;
    }
    // The source file each class names is its listing's, which the debugger looks up below its
    // package's folder.
    auto javap = test::RunCommand({*test::JdkTool("javap"), "-cp", jar_.string(), "app.Main$Twice", "util.Text"});
    EXPECT_NE(javap.output.find("Compiled from \"Main$Twice.vel\""), std::string::npos) << javap.output;
    EXPECT_NE(javap.output.find("Compiled from \"Text.vel\""), std::string::npos) << javap.output;

    EXPECT_EQ(LinkEach(jar_), "LINKED " + std::to_string(classes.size()) + "\n");
    EXPECT_EQ(RunMain(jar_), output_before_);
    auto jdb = test::JdkTool("jdb");
    ASSERT_TRUE(jdb);
    test::ExpectDebuggerStepsThroughListing(*jdb, listings, jar_);
}

// A folder of classes: restored in place, the listings beside it in classes.vel.
TEST_F(RestoreJar, AFolderIsRestoredInPlace) {
    const fs::path classes = build_.classes_dir;
    auto run = Rdi(classes.string() + "/");
    EXPECT_EQ(run.exit_code, 0) << run.out << run.errors;
    EXPECT_TRUE(run.out.ends_with("Debug Info restored successfully in " + std::to_string(build_.classes.size()) +
                                  " classes of " + classes.string() + "/.\n"))
        << run.out;
    EXPECT_EQ(test::ReadBytes(classes / "res" / "data.txt"), (std::vector<std::uint8_t>{'d', 'a', 't', 'a', '\n'}));
    EXPECT_TRUE(fs::is_regular_file(classes.parent_path() / "classes.vel" / "app" / "Main.vel"));
    EXPECT_TRUE(fs::is_regular_file(classes.parent_path() / "classes.vel" / "util" / "Text.vel"));
    EXPECT_EQ(RunMain(classes), output_before_);
}

// An archive is told by its contents: a jar under another name is restored (its listings beside it
// named like it), and a zip that cannot be opened is said to be one, with the reason.
TEST_F(RestoreJar, ArchivesAreToldByTheirContents) {
    const fs::path disguised = temp_.path() / "application";
    fs::copy_file(jar_, disguised);
    auto run = Rdi(disguised);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.errors;
    EXPECT_TRUE(fs::is_regular_file(temp_.path() / "application.vel" / "app" / "Main.vel"));
    EXPECT_EQ(RunMain(disguised), output_before_);

    const fs::path cut = temp_.path() / "cut.jar";
    auto bytes = test::ReadBytes(jar_);
    bytes.resize(bytes.size() / 2);
    test::WriteBytes(cut, bytes);
    auto refused = Rdi(cut);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "Restoring Debug Info for: " + cut.string() + "...\n");
    EXPECT_TRUE(refused.errors.starts_with("Can't open archive " + cut.string() + ": ")) << refused.errors;
    EXPECT_EQ(test::ReadBytes(cut), bytes);
    EXPECT_FALSE(fs::exists(temp_.path() / "cut.vel"));
}

// A multi-release jar made by the jar tool: the version's class gets a listing of its own, and
// the JVM of that version runs the restored jar.
TEST_F(RestoreJar, AVersionedClassHasItsOwnListing) {
    auto versioned = test::CompileJava(temp_.path() / "v11",
                                       {{"util/Text.java", "package util; public final class Text {\n    private Text() {}\n"
                                                           "    public static String shout(String s) { return s.toUpperCase() + \"!!\"; }\n}"}},
                                       {"--release", "11", "-g:none"});
    ASSERT_TRUE(versioned.ok) << versioned.error;
    const fs::path jar = temp_.path() / "multi.jar";
    auto made = test::RunCommand({*test::JdkTool("jar"), "--create", "--file", jar.string(), "-C", build_.classes_dir.string(),
                                  ".", "--release", "11", "-C", versioned.classes_dir.string(), "."});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const std::string before = RunMain(jar);
    ASSERT_NE(before.find("DONE!!"), std::string::npos) << before;  // the version's class runs
    auto run = Rdi(jar);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.errors;
    const fs::path listings = temp_.path() / "multi.vel";
    EXPECT_TRUE(fs::is_regular_file(listings / "util" / "Text.vel"));
    EXPECT_TRUE(fs::is_regular_file(listings / "META-INF" / "versions" / "11" / "util" / "Text.vel"));
    EXPECT_NE(test::ReadBytes(listings / "util" / "Text.vel"),
              test::ReadBytes(listings / "META-INF" / "versions" / "11" / "util" / "Text.vel"));
    EXPECT_EQ(RunMain(jar), before);
}

// Signed with keytool and jarsigner: the restored jar runs once the signature is gone, and the
// line names it.
TEST_F(RestoreJar, ASignedJarLosesItsSignatureAndRuns) {
    const fs::path keystore = temp_.path() / "keys.p12";
    auto key = test::RunCommand({*test::JdkTool("keytool"), "-genkeypair", "-keystore", keystore.string(), "-storepass",
                                 "secret1", "-keypass", "secret1", "-alias", "mykey", "-dname", "CN=Test", "-keyalg", "RSA",
                                 "-keysize", "2048", "-validity", "2"});
    ASSERT_EQ(key.exit_code, 0) << key.output;
    auto sign = test::RunCommand({*test::JdkTool("jarsigner"), "-keystore", keystore.string(), "-storepass", "secret1",
                                  jar_.string(), "mykey"});
    ASSERT_EQ(sign.exit_code, 0) << sign.output;
    const auto signed_raw = test::JudgeEntries(jar_);
    ASSERT_NE(std::find_if(signed_raw.begin(), signed_raw.end(),
                           [](const test::JudgedEntry& entry) { return entry.name == "META-INF/MYKEY.SF"; }),
              signed_raw.end());

    auto run = Rdi(jar_);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.errors;
    EXPECT_NE(run.out.find("\nRemoved the signature MYKEY of " + jar_.string() +
                           ": the restored classes no longer match it.\nDebug Info restored successfully in "),
              std::string::npos)
        << run.out;
    std::set<std::string> names;
    for (const auto& entry : test::JudgeEntries(jar_)) names.insert(entry.name);
    EXPECT_FALSE(names.contains("META-INF/MYKEY.SF"));
    EXPECT_FALSE(names.contains("META-INF/MYKEY.RSA"));
    EXPECT_TRUE(names.contains("META-INF/MANIFEST.MF"));
    // Loaded through the jar file's own checks, which refuse a class whose digest does not match.
    auto java = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-jar", jar_.string()});
    EXPECT_EQ(java.exit_code, 0) << java.output;
    EXPECT_EQ(java.output, output_before_);
    EXPECT_EQ(RunMain(jar_), output_before_);
    auto verify = test::RunCommand({*test::JdkTool("jarsigner"), "-verify", jar_.string()});
    EXPECT_NE(verify.output.find("jar is unsigned"), std::string::npos) << verify.output;
}

// What cannot be written leaves everything as it was (exit code 1); a class that cannot be read is
// named and left as it was while the others are restored (exit code 2).
TEST_F(RestoreJar, RefusalsAndUnreadableClasses) {
    const fs::path a_class = build_.classes_dir / "util" / "Text.class";
    // A class whose listing passes line 65,535 (and a main method that does nothing): restored only
    // partly.
    std::vector<test::MethodSpec> methods = {
        {u"main", u"([Ljava/lang/String;)V", 0x0009, std::vector<std::uint8_t>{0x2A, 0x57, 0xB1}}};
    for (int i = 0; i < 100; ++i) {
        std::vector<std::uint8_t> code(699, 0x00);  // nop
        code.push_back(0xB1);                       // return
        methods.push_back({u"m" + Utf8ToUtf16(std::to_string(i)), u"()V", 0x0008, code});
    }
    const fs::path long_class = temp_.path() / "T.class";
    ASSERT_TRUE(test::BuildClass(methods)->Save(Utf8ToUtf16(long_class.string())));
    const fs::path broken = temp_.path() / "broken.jar";
    std::string script = "import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                         "    z.writestr('readme.txt', 'hello')\n"
                         "    for name, path in zip(sys.argv[2::2], sys.argv[3::2]): z.write(path, name)\n";
    auto made = test::RunCommand({"python3", "-c", script, broken.string(), "util/Text.class", a_class.string(),
                                  "x/Crc.class", a_class.string(), "T.class", long_class.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    auto damaged = test::RunCommand({"python3", kDamage, broken.string(), "x/Crc.class", "crc"});
    ASSERT_EQ(damaged.exit_code, 0) << damaged.output;
    const fs::path empty = temp_.path() / "empty.jar";
    auto no_classes = test::RunCommand({"python3", "-c", script, empty.string()});
    ASSERT_EQ(no_classes.exit_code, 0) << no_classes.output;
    const fs::path read_only = temp_.path() / "read-only.jar";
    fs::copy_file(jar_, read_only);
    ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);

    const struct {
        fs::path jar;
        int exit_code;
        std::string errors;
        std::string last_line;
    } cases[] = {
        {broken, 2, broken.string() + "!x/Crc.class: ", "Debug Info restored in 1 class of " + broken.string() +
                                                            ", partly in 1, failed in 1: see the messages above."},
        {empty, 1, empty.string() + " holds no class file.\n", ""},
        {read_only, 1, "Can't save output archive " + read_only.string() + ": File is read-only.\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jar.string());
        const auto before = test::JudgeEntries(c.jar);
        const auto bytes_before = test::ReadBytes(c.jar);
        auto run = Rdi(c.jar);
        EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.errors;
        EXPECT_TRUE(run.errors.starts_with(c.errors)) << run.errors;
        fs::path listings = c.jar;
        listings.replace_extension(".vel");
        if (c.exit_code == 1) {
            EXPECT_EQ(test::ReadBytes(c.jar), bytes_before);
            EXPECT_FALSE(fs::exists(listings));
            continue;
        }
        const auto errors = Lines(run.errors);
        ASSERT_EQ(errors.size(), 2u) << run.errors;
        EXPECT_TRUE(errors[0].ends_with("; the class is left as it was.")) << errors[0];
        EXPECT_NE(errors[0].find("CRC"), std::string::npos) << errors[0];
        EXPECT_TRUE(errors[1].starts_with(c.jar.string() + "!T.class: ")) << errors[1];
        EXPECT_TRUE(errors[1].ends_with(" lost line numbers: a line number cannot pass 65,535.")) << errors[1];
        EXPECT_TRUE(run.out.ends_with("\n" + c.last_line + "\n")) << run.out;
        const auto after = test::JudgeEntries(c.jar);
        ASSERT_EQ(after.size(), before.size());
        ASSERT_EQ(after[3].name, "T.class");
        EXPECT_EQ(after[0].content, before[0].content);  // readme.txt
        EXPECT_NE(after[1].content, before[1].content);  // util/Text.class, restored
        EXPECT_EQ(after[2].content, before[2].content);  // x/Crc.class, left as it was
        EXPECT_NE(after[3].content, before[3].content);  // T.class, partly restored
        EXPECT_TRUE(fs::is_regular_file(listings / "util" / "Text.vel"));
        EXPECT_TRUE(fs::is_regular_file(listings / "T.vel"));
        auto partly = test::RunCommand({*test::JdkTool("java"), "-Xverify:all", "-cp", c.jar.string(), "T"});
        EXPECT_EQ(partly.exit_code, 0) << partly.output;
    }
}

// A copy of a real library jar: every class that links before links after, and nothing but the
// classes changed.
TEST(RestoreLibraryJar, EveryClassOfCommonsLangStillLinks) {
    VEL_REQUIRE_JDK();
    test::TempDir temp;
    const fs::path jar = temp.path() / "commons-lang3.jar";
    fs::copy_file("/usr/share/java/commons-lang3.jar", jar);
    const auto before = test::JudgeEntries(jar);
    const std::string linked_before = LinkEach(jar);
    ASSERT_TRUE(linked_before.starts_with("LINKED ")) << linked_before.substr(0, 2000);

    auto run = Rdi(jar);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.errors.substr(0, 4000);
    const auto classes = ClassEntries(before);
    EXPECT_TRUE(run.out.ends_with("Debug Info restored successfully in " + std::to_string(classes.size()) +
                                  " classes of " + jar.string() + ".\n"))
        << run.out.substr(0, 4000);
    ExpectOnlyClassesChanged(before, test::JudgeEntries(jar));
    for (const auto& entry : classes) {
        fs::path listing = temp.path() / "commons-lang3.vel" / entry;
        listing.replace_extension(".vel");
        EXPECT_TRUE(fs::is_regular_file(listing)) << listing;
    }
    EXPECT_EQ(LinkEach(jar), linked_before);

    // Its classes kept their own line numbers in a source map; the debugger still shows the listing.
    auto build = test::CompileJava(temp.path() / "main",
                                   {{"M.java", "public class M { public static void main(String[] a) {\n"
                                               "    System.out.println(org.apache.commons.lang3.StringUtils.isBlank(\" x \"));\n} }"}},
                                   {"-cp", jar.string()});
    ASSERT_TRUE(build.ok) << build.error;
    auto jdb = test::JdkTool("jdb");
    ASSERT_TRUE(jdb);
    test::ExpectDebuggerStopsInListing(*jdb, temp.path() / "commons-lang3.vel", jar.string() + ":" + build.classes_dir.string(),
                                       "M", "org.apache.commons.lang3.StringUtils.isBlank");
}

}  // namespace
}  // namespace vel
