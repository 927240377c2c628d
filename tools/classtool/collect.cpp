/*
 * Turns path arguments into a stream of class inputs, handed one at a time to a visitor.
 * ForEachClass sends each path down one of three routes: an entry named inside an archive, a
 * folder to search, or a file that may itself prove to be an archive. A class whose bytes cannot
 * be read still reaches the visitor, with a reason in their place, so that callers can report and
 * count it.
 */
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "archive/archive.h"
#include "base/entry_name.h"
#include "base/file_io.h"
#include "commands.h"
#include "model/load_error.h"

namespace vel::classtool {

namespace {

namespace fs = std::filesystem;

// The .class files below `folder`, sorted.
std::vector<std::string> ClassFilesBelow(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    // The error_code overloads keep the walk from throwing. The increment sets the code afresh, so
    // a failed is_regular_file skips one file without ending the loop.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && it->path().extension() == ".class") found.push_back(it->path().string());
    }
    // Directory order is unspecified, so sorting makes the output repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

bool IsClassEntry(const ArchiveEntry& entry) { return !entry.directory && entry.name.ends_with(".class"); }

// The entry at `index` of the archive named `path`, read with the archive's checks.
void VisitEntry(const std::string& path, const Archive& archive, std::size_t index, const ClassVisitor& visit) {
    ClassInput input{EntryDisplayName(path, archive.Entries()[index].name), {}, {}};
    ArchiveError error;
    input.bytes = archive.Read(index, &error);
    if (!input.bytes) input.failure = error.reason;
    visit(std::move(input));
}

// Every class entry of the archive.
void VisitArchive(const std::string& path, const Archive& archive, const ClassVisitor& visit) {
    const auto& entries = archive.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (IsClassEntry(entries[i])) VisitEntry(path, archive, i, visit);
    }
}

// One entry named by "app.jar!com/x/Y.class".
void VisitNamedEntry(const EntryPath& named, const std::string& path, const ClassVisitor& visit) {
    ArchiveError error;
    auto archive = Archive::Open(named.archive, &error);
    std::optional<std::size_t> index;
    if (archive) {
        index = archive->Find(named.entry);
        if (!index) error.reason = "No entry named " + named.entry;
    }
    // An index is set only when the archive opened, so the dereference is valid here.
    if (index) return VisitEntry(named.archive, *archive, *index, visit);
    visit(ClassInput{path, {}, error.reason});
}

// A file: a class file, or an archive told by its contents.
void VisitFile(const std::string& path, const ClassVisitor& visit) {
    ClassInput input{path, {}, {}};
    FileReadFailure read_failure;
    input.bytes = ReadWholeFile(path, nullptr, &read_failure);
    if (!input.bytes) {
        input.failure = LoadErrorReason(LoadErrorOf(read_failure));
    } else if (auto no_class = CheckMagic(*input.bytes)) {  // perhaps an archive
        ArchiveError ignored;
        if (auto archive = Archive::OpenBytes(std::move(*input.bytes), path, &ignored)) {
            VisitArchive(path, *archive, visit);
            return;
        }
        // The bytes were moved into the archive attempt, so the optional must be emptied for the
        // visitor to see a failure.
        input.bytes.reset();
        input.failure = LoadErrorReason(*no_class);
    }
    visit(std::move(input));
}

}  // namespace

std::optional<EntryPath> SplitEntryPath(const std::string& path) {
    std::error_code error;
    if (fs::exists(path, error)) return std::nullopt;
    // Tries each '!' from the left: "a!b.jar!p/X.class" first tests "a", then "a!b.jar", and
    // yields the entry "p/X.class".
    for (std::size_t bang = path.find('!'); bang != std::string::npos; bang = path.find('!', bang + 1)) {
        std::string archive = path.substr(0, bang);
        if (fs::is_regular_file(archive, error)) return EntryPath{std::move(archive), path.substr(bang + 1)};
    }
    return std::nullopt;
}

// The entry form is tested first because such a path does not exist on disk. A path that is
// missing altogether falls through to VisitFile, which reports why it could not be read.
void ForEachClass(const std::vector<std::string>& paths, const ClassVisitor& visit) {
    for (const auto& path : paths) {
        if (auto named = SplitEntryPath(path)) {
            VisitNamedEntry(*named, path, visit);
            continue;
        }
        std::error_code error;
        if (!fs::is_directory(path, error)) {
            VisitFile(path, visit);
            continue;
        }
        for (const auto& file : ClassFilesBelow(path)) VisitFile(file, visit);
    }
}

}  // namespace vel::classtool
