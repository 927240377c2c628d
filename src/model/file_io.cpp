/*
 * Reads a whole file into memory, and replaces a file's contents so that a failed save leaves the
 * old contents in place. Both functions first turn the UTF-16 path into a native one and treat a
 * path that cannot be converted, or that converts to nothing, as a failure. A read reports its
 * cause through the optional failure argument. A replacement goes to a new file beside the target,
 * which is renamed over the target only after the data is written, synced and closed.
 */
#include "model/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <random>
#include <stdexcept>

#include "base/paths.h"

namespace vel {

namespace {

// The format must take exactly one string argument, the path.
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

// A write may take only part of the data, so the span shrinks by what went out: if 4 of 10 bytes
// are taken, the next pass offers the last 6. An empty span succeeds without a system call.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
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

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::u16string& path, CLogger* logger,
                                                       FileReadFailure* failure) {
    auto fail = [failure](FileReadFailure reason) {
        if (failure) *failure = reason;
        return std::nullopt;
    };
    if (path.empty()) {
        if (logger) logger->Log(kLogFailure, "Null fileName.\n");
        return fail({FileReadFailure::kNoPath});
    }
    auto native = NativePath(path);
    FileDescriptor file;
    struct stat info {};
    // A path that cannot be given to the system is a name no file has.
    int open_error = ENOENT;
    if (native && !native->empty()) {
        file.fd = open(native->c_str(), O_RDONLY | O_CLOEXEC);
        // A directory opens for reading without an error, so it has to be turned away by its type.
        if (file.fd < 0 || fstat(file.fd, &info) != 0) open_error = errno;
        else open_error = S_ISDIR(info.st_mode) ? EISDIR : 0;
    }
    if (open_error != 0) {
        LogFailure(logger, "Cannot open %s file.\n", native.value_or(std::string()));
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
        // The size was fixed by the fstat above, so an end of file here means that the file
        // shrank. That case carries error number 0, which tells it from a system error.
        if (n <= 0) {
            if (logger) logger->Log(kLogFailure, "Cannot read input file.\n");
            return fail({FileReadFailure::kCannotRead, n < 0 ? errno : 0});
        }
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

bool ReplaceFileContents(const std::u16string& path, std::span<const std::uint8_t> bytes, CLogger* logger) {
    auto native = NativePath(path);
    if (!native || native->empty()) {
        LogFailure(logger, "Cannot create %s file.\n", native.value_or(std::string()));
        return false;
    }
    std::string target = ResolveTarget(*native);
    std::string temporary;
    FileDescriptor file;
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
        // The name stays in the target's directory because rename works only within one file
        // system. With O_EXCL a name already taken fails with EEXIST, the one error that leads to
        // another try.
        temporary = target + ".tmp" + std::to_string(random() % 1000000000u);
        file.fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd < 0 && errno != EEXIST) break;
    }
    if (file.fd < 0) {
        LogFailure(logger, "Cannot create %s file.\n", *native);
        return false;
    }
    struct stat existing {};
    bool ok = true;
    // The rename puts a new file in the old one's place, so the old permission bits have to be
    // copied over.
    if (stat(target.c_str(), &existing) == 0) ok = fchmod(file.fd, existing.st_mode & 07777) == 0;
    ok = ok && WriteAll(file.fd, bytes) && fsync(file.fd) == 0;
    // The close stands first in the expression so that it runs even after a failed write. The
    // reset to -1 then keeps the destructor from closing the descriptor again.
    ok = close(file.fd) == 0 && ok;
    file.fd = -1;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        LogFailure(logger, "Cannot write %s file.\n", *native);
    }
    return ok;
}

}  // namespace vel
