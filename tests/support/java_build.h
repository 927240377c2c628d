#pragma once
// Compiling Java sources with the JDK on the machine, for tests that need real class files.
// Tests that need the JDK call VEL_REQUIRE_JDK() first, which skips them with the reason when the
// JDK is missing (the suite runner fails on any skipped test).
//
// javac, javap and jimage give the same output for the same input, and every test is a process of
// its own, so their work is done once per build tree: the results are kept in a cache folder under
// the build tree, keyed by a hash of everything that decides them (the JDK, the tool, its options,
// the sources or input files), and shared by every test process. A process that finds another one
// making the same entry waits for it instead of doing the work twice.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vel::test {

// A folder under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The path of a JDK tool (javac, javap, java, jdb, jimage), or none.
std::optional<std::string> JdkTool(const std::string& name);

struct CommandResult {
    int exit_code = -1;
    std::string output;  // standard output and standard error together
};
// Runs a program with arguments (no shell) and collects its output.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {});

struct SeparateOutput {
    int exit_code = -1;
    std::string out;     // standard output
    std::string errors;  // standard error
};
// Runs a program with arguments (no shell), its two output streams kept apart, without the
// environment variables named in `unset` (for example the display's).
SeparateOutput RunCommandSeparately(const std::vector<std::string>& argv, const std::vector<std::string>& unset = {});

struct JavaBuild {
    bool ok = false;
    std::string error;                            // javac's output on failure
    std::filesystem::path classes_dir;            // the root of the package folders
    std::vector<std::filesystem::path> classes;   // every .class file produced, sorted
};

// Writes `sources` (file name relative to the source root, for example "p/A.java" -> text) into
// `dir`/src and compiles them into `dir`/classes with `options` (for example {"--release", "8"}).
// The classes are copies of the cached build: the test may change them.
JavaBuild CompileJava(const std::filesystem::path& dir, const std::map<std::string, std::string>& sources,
                      const std::vector<std::string>& options);

// The same build, its classes in the shared cache: for tests that only read them. Their paths stay
// the same from run to run, which lets RunJdkToolCached reuse what a tool printed about them.
JavaBuild CompileJavaShared(const std::map<std::string, std::string>& sources, const std::vector<std::string>& options);

// Runs the JDK tool `tool` (for example "javap") with `arguments`, or returns what that run printed
// before: the key is the JDK, the arguments and the bytes of every argument that names a file.
// Only for tools whose output depends on nothing else (no clock, no environment).
CommandResult RunJdkToolCached(const std::string& tool, const std::vector<std::string>& arguments);

struct JdkExtract {
    std::string skip_reason;  // set when this JDK has no jimage or no module image
    std::string error;        // set when the extraction failed
};
// Extracts the classes of the running JDK's module image whose paths match `include` (jimage's
// form, for example "regex:/java.base/java/lang/.*") into `dir` (copies of the cached extraction).
JdkExtract ExtractJdkClasses(const std::filesystem::path& dir, const std::string& include);

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
// The names of everything in `folder`, sorted: what a failed or finished write left there.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace vel::test

#define VEL_REQUIRE_JDK()                                                                     \
    do {                                                                                      \
        if (!::vel::test::JdkTool("javac")) GTEST_SKIP() << "no JDK (javac) on this machine"; \
    } while (0)
