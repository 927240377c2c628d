#include "base/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "base/paths.h"
#include "base/plain_text.h"

namespace vel {

namespace {

void LogFailure(CLogger* logger, const char* format, const std::string& path) {
    if (logger) logger->Log(kLogFailure, format, path.c_str());
}

// Closes the descriptor when it goes out of scope.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) close(fd);
    }
};

// A new file beside `target` with a name of its own, open for writing (only its owner may read it
// so far); its name goes to `temporary`. -1 when it cannot be created.
int CreateTemporaryBeside(const std::string& target, std::string& temporary) {
    std::string name = target + ".tmpXXXXXX";
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) temporary = std::move(name);
    return fd;
}

// The mode that creating a file gives it: 0666 without the bits of the process's umask. The mask
// is read where the kernel shows it, since umask() cannot read it without changing it for every
// thread; where it cannot be read, the file stays the owner's alone.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with("Umask:")) continue;
        std::string_view digits = TrimBlanks(std::string_view(line).substr(6));
        unsigned mask = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), mask, 8);
        if (error == std::errc() && end == digits.data() + digits.size()) return 0666 & ~mask;
    }
    return 0600;
}

// The file a path names, following symbolic links, so that replacing it keeps the link.
std::string ResolveTarget(const std::string& path) {
    struct stat link_info {};
    if (lstat(path.c_str(), &link_info) == 0 && S_ISLNK(link_info.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

}  // namespace

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path, CLogger* logger,
                                                       FileReadFailure* failure) {
    auto fail = [failure](FileReadFailure reason) {
        if (failure) *failure = reason;
        return std::nullopt;
    };
    if (path.empty()) {
        if (logger) logger->Log(kLogFailure, "Null fileName.\n");
        return fail({FileReadFailure::kNoPath});
    }
    const std::string& native = path.native();
    FileDescriptor file;
    struct stat info {};
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come; a regular
    // file reads the same either way.
    file.fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    int open_error = 0;
    if (file.fd < 0 || fstat(file.fd, &info) != 0) open_error = errno;
    else if (S_ISDIR(info.st_mode)) open_error = EISDIR;
    if (open_error != 0) {
        LogFailure(logger, "Cannot open %s file.\n", native);
        return fail({FileReadFailure::kCannotOpen, open_error});
    }
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::exception&) {  // bad_alloc, or a length beyond what a vector holds
        if (logger) logger->Log(kLogFailure, "Cannot allocate %lld bytes of memory.\n", static_cast<long long>(info.st_size));
        return fail({FileReadFailure::kOutOfMemory, 0, static_cast<std::uint64_t>(info.st_size)});
    }
    if (logger) logger->Log(kLogTrace, "file size: %lld\n", static_cast<long long>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (logger) logger->Log(kLogFailure, "Cannot read input file.\n");
            return fail({FileReadFailure::kCannotRead, n < 0 ? errno : 0});
        }
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

std::optional<std::uintmax_t> FileSize(const std::filesystem::path& path) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return std::nullopt;
    return size;
}

bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, CLogger* logger) {
    const std::string& native = path.native();
    if (native.empty()) {
        LogFailure(logger, "Cannot create %s file.\n", native);
        return false;
    }
    std::string target = ResolveTarget(native);
    std::string temporary;
    FileDescriptor file;
    file.fd = CreateTemporaryBeside(target, temporary);
    if (file.fd < 0) {
        LogFailure(logger, "Cannot create %s file.\n", native);
        return false;
    }
    struct stat existing {};
    mode_t mode = stat(target.c_str(), &existing) == 0 ? existing.st_mode & 07777 : NewFileMode();
    bool ok = fchmod(file.fd, mode) == 0;
    ok = ok && WriteAll(file.fd, bytes) && fsync(file.fd) == 0;
    ok = close(file.fd) == 0 && ok;
    file.fd = -1;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        LogFailure(logger, "Cannot write %s file.\n", native);
    }
    return ok;
}

}  // namespace vel
