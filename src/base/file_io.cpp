#include "base/file_io.h"
#include "base/replace_check.h"

#include <fcntl.h>
#include <stdio.h>  // renameat2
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
#include <utility>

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

std::string FileWriteFailureReason(const FileWriteFailure& failure) {
    switch (failure.kind) {
        case FileWriteFailure::kNoPath: return "No file name was given";
        case FileWriteFailure::kReadOnly: return "File is read-only";
        default: break;
    }
    return std::generic_category().message(failure.error_number);
}

namespace {

// Why the existing file `target` (its lstat in `existing`; none when there is no file) may not be
// replaced; none when it may.
std::optional<FileWriteFailure> ReplaceRefusal(const std::string& target, const struct stat* existing) {
    // A link that is replaced has no rights of its own to respect.
    if (!existing || S_ISLNK(existing->st_mode)) return std::nullopt;
    if (S_ISDIR(existing->st_mode)) return FileWriteFailure{FileWriteFailure::kCannotCreate, EISDIR};
    // Renaming over a file needs only the folder's write right: without these checks a file its
    // owner made read-only, or one this user may not write, would be replaced all the same.
    if ((existing->st_mode & S_IWUSR) == 0) return FileWriteFailure{FileWriteFailure::kReadOnly, 0};
    if (access(target.c_str(), W_OK) != 0) return FileWriteFailure{FileWriteFailure::kCannotCreate, errno};
    return std::nullopt;
}

}  // namespace

bool MayReplaceFile(const std::filesystem::path& path, FileWriteFailure* failure) {
    const std::string target = ResolveTarget(path.native());
    struct stat existing {};
    auto refusal = ReplaceRefusal(target, lstat(target.c_str(), &existing) == 0 ? &existing : nullptr);
    if (refusal && failure) *failure = *refusal;
    return !refusal;
}

std::optional<StagedFile> StagedFile::Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                            LinkHandling links, FileWriteFailure* failure) {
    auto fail = [failure](FileWriteFailure::Kind kind, int error_number) {
        if (failure) *failure = {kind, error_number};
        return std::nullopt;
    };
    const std::string& native = path.native();
    if (native.empty()) return fail(FileWriteFailure::kNoPath, 0);
    std::string target = links == LinkHandling::kFollow ? ResolveTarget(native) : native;
    struct stat existing {};
    const bool exists = lstat(target.c_str(), &existing) == 0;
    if (auto refusal = ReplaceRefusal(target, exists ? &existing : nullptr)) return fail(refusal->kind, refusal->error_number);
    std::string temporary;
    FileDescriptor file;
    file.fd = CreateTemporaryBeside(target, temporary);
    if (file.fd < 0) return fail(FileWriteFailure::kCannotCreate, errno);
    StagedFile staged(target, temporary);  // removes the temporary file on every failure below
    if (exists && !S_ISLNK(existing.st_mode)) {
        // Kept the file's owner where the process may (root saving another user's file); a failure
        // leaves the file to this user, as any new file.
        if (existing.st_uid != geteuid() || existing.st_gid != getegid()) {
            [[maybe_unused]] int ignored = fchown(file.fd, existing.st_uid, existing.st_gid);
        }
    }
    mode_t mode = exists && !S_ISLNK(existing.st_mode) ? existing.st_mode & 07777 : NewFileMode();
    if (fchmod(file.fd, mode) != 0 || !WriteAll(file.fd, bytes) || fsync(file.fd) != 0) {
        return fail(FileWriteFailure::kCannotWrite, errno);
    }
    int closed = close(file.fd);
    file.fd = -1;
    if (closed != 0) return fail(FileWriteFailure::kCannotWrite, errno);
    return staged;
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      state_(std::exchange(other.state_, State::kDone)),
      replaced_kept_(other.replaced_kept_),
      target_existed_(other.target_existed_) {}

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    // `other` takes this object's file with it and removes it when it goes.
    std::swap(target_, other.target_);
    std::swap(temporary_, other.temporary_);
    std::swap(state_, other.state_);
    std::swap(replaced_kept_, other.replaced_kept_);
    std::swap(target_existed_, other.target_existed_);
    return *this;
}

StagedFile::~StagedFile() {
    if (state_ == State::kStaged || (state_ == State::kCommitted && replaced_kept_)) unlink(temporary_.c_str());
}

bool StagedFile::Commit(FileWriteFailure* failure) {
    if (state_ != State::kStaged) return false;
    struct stat existing {};
    bool exists = lstat(target_.c_str(), &existing) == 0;
    // Swapping the two names keeps the replaced file for Revert; a file system that cannot swap
    // gets a plain rename.
    if (exists && renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
        replaced_kept_ = true;
    } else if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        if (failure) *failure = {FileWriteFailure::kCannotReplace, errno};
        return false;  // the destructor removes the temporary file
    }
    target_existed_ = exists;
    state_ = State::kCommitted;
    return true;
}

void StagedFile::Revert() {
    if (state_ != State::kCommitted) return;
    if (replaced_kept_) {
        if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
            unlink(temporary_.c_str());  // now the new file
        }
    } else if (!target_existed_) {
        unlink(target_.c_str());
    }
    state_ = State::kDone;
}

bool ReplaceFileContents(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, CLogger* logger,
                         FileWriteFailure* failure, LinkHandling links) {
    FileWriteFailure reason;
    std::optional<StagedFile> staged = StagedFile::Write(path, bytes, links, &reason);
    bool ok = staged && staged->Commit(&reason);
    if (!ok) {
        bool created = reason.kind == FileWriteFailure::kCannotWrite || reason.kind == FileWriteFailure::kCannotReplace;
        LogFailure(logger, created ? "Cannot write %s file.\n" : "Cannot create %s file.\n",
                   path.native());
        if (failure) *failure = reason;
    }
    return ok;
}

}  // namespace vel
