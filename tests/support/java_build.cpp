#include "java_build.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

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
    ssize_t n;
    while ((n = read(pipe_fds[0], buffer.data(), buffer.size())) > 0) result.output.append(buffer.data(), n);
    close(pipe_fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    return result;
}

JavaBuild CompileJava(const fs::path& dir, const std::map<std::string, std::string>& sources,
                      const std::vector<std::string>& options) {
    JavaBuild build;
    auto javac = JdkTool("javac");
    if (!javac) {
        build.error = "no javac";
        return build;
    }
    fs::path src = dir / "src", classes = dir / "classes";
    fs::create_directories(classes);
    std::vector<std::string> argv = {*javac, "-d", classes.string(), "-encoding", "UTF-8"};
    argv.insert(argv.end(), options.begin(), options.end());
    for (const auto& [name, text] : sources) {
        fs::path file = src / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        argv.push_back(file.string());
    }
    CommandResult run = RunCommand(argv);
    if (run.exit_code != 0) {
        build.error = run.output;
        return build;
    }
    for (const auto& entry : fs::recursive_directory_iterator(classes)) {
        if (entry.path().extension() == ".class") build.classes.push_back(entry.path());
    }
    std::sort(build.classes.begin(), build.classes.end());
    build.ok = true;
    return build;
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
    auto run = RunCommand({*jimage, "extract", "--include", include, "--dir", dir.string(), modules.string()});
    if (run.exit_code != 0) result.error = run.output;
    return result;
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
