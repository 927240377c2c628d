#include "java_build.h"

#include <cerrno>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace vel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vellmora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Folders a test made read-only must become writable again to be removed.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); !ignored && it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

std::optional<std::string> JdkTool(const std::string& name) {
    std::vector<fs::path> candidates;
    if (const char* home = std::getenv("JAVA_HOME")) candidates.push_back(fs::path(home) / "bin" / name);
    if (const char* path = std::getenv("PATH")) {
        std::string all = path;
        for (std::size_t start = 0; start <= all.size();) {
            std::size_t end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            if (end > start) candidates.push_back(fs::path(all.substr(start, end - start)) / name);
            start = end + 1;
        }
    }
    for (const auto& candidate : candidates) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

CommandResult RunCommand(const std::vector<std::string>& argv, const fs::path& cwd) {
    CommandResult result;
    int pipe_fds[2];
    if (argv.empty() || pipe(pipe_fds) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], 1);
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipe_fds[1]);
    std::array<char, 65536> buffer;
    // A read that a signal interrupts has read nothing yet: it is tried again, so that the output
    // is never cut short.
    for (ssize_t n; (n = read(pipe_fds[0], buffer.data(), buffer.size())) != 0;) {
        if (n > 0) result.output.append(buffer.data(), static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    }
    close(pipe_fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

SeparateOutput RunCommandSeparately(const std::vector<std::string>& argv, const std::vector<std::string>& unset) {
    SeparateOutput result;
    // Files rather than pipes: a program that fills one stream while the other is read cannot
    // block.
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    auto slurp = [](std::FILE* file) {
        std::string text;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
        std::fclose(file);
        return text;
    };
    if (argv.empty() || !out || !errors) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(out), 1);
        dup2(fileno(errors), 2);
        for (const auto& name : unset) unsetenv(name.c_str());
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    result.out = slurp(out);
    result.errors = slurp(errors);
    return result;
}

namespace {

// What identifies the installed JDK: the folder of its javac and when its module image changed.
std::string JdkIdentity() {
    auto javac = JdkTool("javac");
    if (!javac) return "none";
    std::error_code ignored;
    fs::path bin = fs::canonical(*javac, ignored).parent_path();
    auto changed = fs::last_write_time(bin.parent_path() / "lib" / "modules", ignored);
    return bin.string() + "@" + std::to_string(changed.time_since_epoch().count());
}

// The name of a cache entry from the texts that decide it. Each part is preceded by its length so
// that two different lists of parts never join into the same text.
std::string CacheKey(const std::string& kind, const std::vector<std::string>& parts) {
    std::string all = JdkIdentity();
    for (const auto& part : parts) all += "\n" + std::to_string(part.size()) + ":" + part;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(std::hash<std::string>{}(all)));
    return kind + "-" + hex;
}

// An exclusive lock on a file, held until destruction (and released by the system if the process
// dies), so that concurrent test processes make each cache entry once.
class FileLock {
public:
    explicit FileLock(const fs::path& path) : fd_(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + path.string());
    }
    ~FileLock() { close(fd_); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

struct CacheEntry {
    fs::path folder;    // empty when it could not be made
    std::string error;  // why it could not be made
};

// The cache folder `name`, made first by `make` when missing. `make` fills the empty folder it is
// given and returns an error text, empty on success. The folder is renamed into place only when
// complete, so an interrupted run leaves no half entry; a failed one is not kept.
CacheEntry CachedFolder(const std::string& name, const std::function<std::string(const fs::path&)>& make) {
    fs::path root = VELLMORA_TEST_CACHE_DIR;
    fs::create_directories(root);
    fs::path entry = root / name;
    FileLock lock(root / (name + ".lock"));
    if (fs::is_directory(entry)) return {entry, {}};
    fs::path work = root / (name + ".making");
    fs::remove_all(work);
    fs::create_directories(work);
    std::string error = make(work);
    if (!error.empty()) {
        fs::remove_all(work);
        return {{}, error};
    }
    fs::rename(work, entry);
    return {entry, {}};
}

std::vector<fs::path> ClassFilesBelow(const fs::path& dir) {
    std::vector<fs::path> classes;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.path().extension() == ".class") classes.push_back(entry.path());
    }
    std::sort(classes.begin(), classes.end());
    return classes;
}

void WriteSources(const fs::path& src, const std::map<std::string, std::string>& sources) {
    for (const auto& [name, text] : sources) {
        fs::path file = src / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
}

// javac's output on failure, else empty; the classes go to `dir`/classes.
std::string RunJavac(const std::string& javac, const fs::path& dir, const std::map<std::string, std::string>& sources,
                     const std::vector<std::string>& options) {
    fs::path classes = dir / "classes";
    fs::create_directories(classes);
    WriteSources(dir / "src", sources);
    std::vector<std::string> argv = {javac, "-d", classes.string(), "-encoding", "UTF-8"};
    argv.insert(argv.end(), options.begin(), options.end());
    for (const auto& source : sources) argv.push_back((dir / "src" / source.first).string());
    CommandResult run = RunCommand(argv);
    return run.exit_code == 0 ? std::string() : "javac failed (" + std::to_string(run.exit_code) + "):\n" + run.output;
}

// The cache folder whose classes/ holds the compiled sources.
CacheEntry CachedJavaBuild(const std::map<std::string, std::string>& sources, const std::vector<std::string>& options) {
    auto javac = JdkTool("javac");
    if (!javac) return {{}, "no javac"};
    std::vector<std::string> parts = options;
    parts.push_back("sources");
    for (const auto& [name, text] : sources) {
        parts.push_back(name);
        parts.push_back(text);
    }
    return CachedFolder(CacheKey("javac", parts),
                        [&](const fs::path& work) { return RunJavac(*javac, work, sources, options); });
}

}  // namespace

JavaBuild CompileJavaShared(const std::map<std::string, std::string>& sources, const std::vector<std::string>& options) {
    JavaBuild build;
    CacheEntry entry = CachedJavaBuild(sources, options);
    build.error = entry.error;
    if (!entry.error.empty()) return build;
    build.classes_dir = entry.folder / "classes";
    build.classes = ClassFilesBelow(build.classes_dir);
    build.ok = true;
    return build;
}

JavaBuild CompileJava(const fs::path& dir, const std::map<std::string, std::string>& sources,
                      const std::vector<std::string>& options) {
    JavaBuild build;
    CacheEntry entry = CachedJavaBuild(sources, options);
    build.error = entry.error;
    if (!entry.error.empty()) return build;
    WriteSources(dir / "src", sources);
    fs::create_directories(dir);
    build.classes_dir = dir / "classes";
    fs::copy(entry.folder / "classes", build.classes_dir, fs::copy_options::recursive);
    build.classes = ClassFilesBelow(build.classes_dir);
    build.ok = true;
    return build;
}

CommandResult RunJdkToolCached(const std::string& tool, const std::vector<std::string>& arguments) {
    auto program = JdkTool(tool);
    if (!program) return {-1, "no " + tool + " on this machine"};
    std::vector<std::string> parts = arguments;
    for (const auto& argument : arguments) {
        std::error_code ignored;
        if (!fs::is_regular_file(argument, ignored)) continue;
        auto bytes = ReadBytes(argument);
        parts.push_back(argument);
        parts.emplace_back(bytes.begin(), bytes.end());
    }
    std::vector<std::string> argv = {*program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // A failed run is returned as it is and not kept: it may not happen again.
    CommandResult failed;
    CacheEntry entry = CachedFolder(CacheKey(tool, parts), [&](const fs::path& work) -> std::string {
        CommandResult run = RunCommand(argv);
        if (run.exit_code != 0) {
            failed = run;
            return "failed";
        }
        std::ofstream(work / "output", std::ios::binary) << run.output;
        return {};
    });
    if (!entry.error.empty()) return failed;
    auto output = ReadBytes(entry.folder / "output");
    return {0, std::string(output.begin(), output.end())};
}

JdkExtract ExtractJdkClasses(const fs::path& dir, const std::string& include) {
    JdkExtract result;
    auto jimage = JdkTool("jimage");
    auto java = JdkTool("java");
    if (!jimage || !java) {
        result.skip_reason = "no JDK (jimage) on this machine";
        return result;
    }
    fs::path modules = fs::canonical(*java).parent_path().parent_path() / "lib" / "modules";
    if (!fs::exists(modules)) {
        result.skip_reason = "the JDK has no module image at " + modules.string();
        return result;
    }
    CacheEntry entry = CachedFolder(CacheKey("jimage", {include, modules.string()}), [&](const fs::path& work) {
        auto run = RunCommand({*jimage, "extract", "--include", include, "--dir", work.string(), modules.string()});
        return run.exit_code == 0 ? std::string() : "jimage failed:\n" + run.output;
    });
    result.error = entry.error;
    if (entry.error.empty()) {
        fs::create_directories(dir);
        fs::copy(entry.folder, dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    return result;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vel::test
