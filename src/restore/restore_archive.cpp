/*
 * Restores the class entries of an archive or folder on several threads, then puts listings and
 * archive in place in one last phase. RestoreClass handles one entry and returns a ClassRun; Take
 * prints its messages and gathers its bytes in `changes_` and its staged listing in `listings_`.
 * Run then lets RemoveSignature add to `changes_` before PutInPlace commits the listings and
 * writes the archive. Summary picks the exit code from the counters. RestoreClass changes no
 * member, so the gathered state belongs to Take and the steps after it.
 */
#include "restore/restore_archive.h"

#include <cstdarg>
#include <set>
#include <system_error>
#include <vector>

#include "archive/jar_signature.h"
#include "base/entry_name.h"
#include "base/file_io.h"
#include "base/ordered_parallel.h"
#include "base/paths.h"
#include "base/replace_check.h"
#include "model/class_file.h"
#include "restore/line_numbers.h"
#include "restore/local_variables.h"
#include "restore/restore_command.h"
#include "restore/restore_run.h"
#include "text/reference_text.h"

namespace vel {

namespace fs = std::filesystem;

std::optional<fs::path> ListingFolderFor(const fs::path& path) {
    auto absolute = AbsolutePath(path);
    if (!absolute) return std::nullopt;
    // For "/work/app/." this gives "/work/app/", the next step makes it "/work/app", and the
    // result is "/work/app.vel". Without it the name would be built from the final dot.
    fs::path folder = absolute->lexically_normal();
    if (!folder.has_filename()) folder = folder.parent_path();  // "classes/" names "classes"
    if (folder == folder.root_path()) return std::nullopt;
    return DisassemblyPathFor(folder);
}

// The class name gives the path and the entry name at most a prefix: "com/x/Y" in
// "META-INF/versions/11/com/x/Y.class" becomes "META-INF/versions/11/com/x/Y.vel".
std::optional<fs::path> ListingPathFor(std::string_view class_name, std::string_view entry_name) {
    fs::path listing;
    // A version's class stands beside the base one of the same name: its listing may not take
    // the base one's place.
    constexpr std::string_view kVersions = "META-INF/versions/";
    if (entry_name.starts_with(kVersions)) {
        std::string_view version = entry_name.substr(kVersions.size());
        version = version.substr(0, version.find('/'));
        // Only digits count as a version, so a part such as ".." never enters the path from the
        // entry name. With anything else the listing goes to the plain path of its class.
        if (!version.empty() && version.find_first_not_of("0123456789") == std::string_view::npos) {
            listing = fs::path("META-INF") / "versions" / std::string(version);
        }
    }
    // A path may hold a zero byte, but system calls stop reading at it, so the file would get a
    // shortened name.
    if (class_name.empty() || class_name.find('\0') != std::string_view::npos) return std::nullopt;
    // Takes one part per pass and ends only through a return. A leading, doubled or trailing slash
    // shows up as an empty part; ".." is refused because it would climb out of the listing folder.
    for (std::size_t start = 0;;) {
        std::size_t slash = class_name.find('/', start);
        std::string_view part = class_name.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        if (slash == std::string_view::npos) {
            listing /= std::string(part) + ".vel";
            return listing;
        }
        listing /= std::string(part);
        start = slash + 1;
    }
}

namespace {

// The lines a restoration gives for one class, kept until its turn comes to be printed. Progress
// lines (those beginning with "\r") and empty lines are left out: among thousands of classes only
// what went wrong is worth a line.
class MessageRecorder final : public CLogger {
public:
    struct Message {
        bool error = false;
        std::string text;  // one line, without its line feed
    };

    MessageRecorder() : CLogger(kLogFailure) {}
    std::vector<Message> messages;

protected:
    // The level is not kept: Take prints these lines again at kLogFailure.
    void LogV(int, const char* format, std::va_list values) override { Keep(false, format, values); }
    void ErrorV(const char* format, std::va_list values) override { Keep(true, format, values); }

private:
    void Keep(bool error, const char* format, std::va_list values) {
        // Formatted at once, because the arguments are valid only during the call while the text
        // is printed much later.
        std::string text = FormatLogMessage(format, values);
        // The whole message goes, so one that must reach the user may not begin with a carriage
        // return.
        if (text.starts_with('\r')) return;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        if (!text.empty()) messages.push_back({error, std::move(text)});
    }
};

// How the restoration of one class ended, with everything that is put in place once every class
// is done.
struct ClassRun {
    // Stays failed until RestoreClass reaches its end. With any other result `bytes` and `listing`
    // must both hold a value, because Take dereferences them.
    RestoreResult result = RestoreResult::kFailed;
    std::string failure;  // when failed: why, without a final period
    std::vector<MessageRecorder::Message> messages;
    std::optional<std::vector<std::uint8_t>> bytes;  // the restored class
    std::optional<StagedFile> listing;
    fs::path listing_path;
};

class ArchiveRestorer {
public:
    ArchiveRestorer(const Archive& archive, std::string_view shown, CLogger& console, fs::path listing_folder)
        : archive_(archive), shown_(shown), console_(console), listing_folder_(std::move(listing_folder)) {}

    int Run(unsigned threads);

private:
    ClassRun RestoreClass(std::size_t index) const;
    void Take(std::size_t index, ClassRun run);
    std::string Shown(std::size_t index) const {
        return EntryDisplayName(shown_, archive_.Entries()[index].name, archive_.Kind() == ArchiveKind::kFolder);
    }
    std::optional<std::string> RemoveSignature();
    bool PutInPlace(const std::optional<std::string>& signature_line);
    int Summary() const;

    // References: the archive and the console must outlive the restorer.
    const Archive& archive_;
    std::string shown_;
    CLogger& console_;
    fs::path listing_folder_;

    // Take counts each run in exactly one of the last three, after it has decided about duplicate
    // listings.
    std::size_t classes_ = 0, restored_ = 0, partly_ = 0, failed_ = 0;
    ArchiveChanges changes_;
    std::vector<StagedFile> listings_;
    // The listing paths already claimed by restored classes.
    std::set<fs::path> listing_paths_;
};

// The match is case-sensitive, and a directory named "x.class" does not count.
bool IsClassEntry(const ArchiveEntry& entry) { return !entry.directory && entry.name.ends_with(".class"); }

// Keeps the messages already in the run, so they are still printed before the failure. Bytes or a
// listing left in it are ignored by Take.
ClassRun Failed(ClassRun run, std::string failure) {
    run.result = RestoreResult::kFailed;
    run.failure = std::move(failure);
    return run;
}

// Runs on several threads at once, so it logs to a recorder of its own instead of the shared
// console.
ClassRun ArchiveRestorer::RestoreClass(std::size_t index) const {
    ClassRun run;
    const ArchiveEntry& entry = archive_.Entries()[index];
    ArchiveError read_error;
    auto bytes = archive_.Read(index, &read_error);
    if (!bytes) return Failed(std::move(run), read_error.reason);
    CLogDummy silent;
    CClassFile klass(&silent);
    if (!klass.LoadFromBytes(*bytes, fs::path(Shown(index)))) {
        return Failed(std::move(run), "Can't load the class: " + LoadErrorReason(*klass.LastLoadError()));
    }
    MessageRecorder recorder;
    if (klass.TrailingByteCount() != 0) recorder.Log(kLogFailure, "%s\n", TrailingBytesNote(klass.TrailingByteCount()).c_str());
    const CONSTANT_Utf8_info* name = FindClassName(klass.Pool(), klass.ThisClass());
    // The place follows the class's own name rather than the entry's, since a debugger looks for
    // sources by package: an entry "old/Y.class" that holds com/x/Y gets "com/x/Y.vel".
    auto relative = name ? ListingPathFor(name->String(), entry.name) : std::nullopt;
    if (!relative) return Failed(std::move(run), "Its class name gives no path for its disassembly file");
    run.listing_path = listing_folder_ / *relative;
    std::error_code folder_error;
    // The folder must be there before the listing is staged below. Finding it already made, by an
    // earlier class of the same package for example, is no error.
    fs::create_directories(run.listing_path.parent_path(), folder_error);
    if (folder_error) {
        return Failed(std::move(run), "Can't make the folder " + run.listing_path.parent_path().string() + ": " +
                                          folder_error.message());
    }
    RestoreResult lines = RestoreLineNumbers(klass, run.listing_path, &silent, &recorder, &run.listing);
    // A failure of the first half skips the second, as the class will not be written anyway.
    RestoreResult variables = lines == RestoreResult::kFailed ? lines : RestoreLocalVariables(&recorder, klass, &silent);
    // Moved before the results are checked, so that a class that fails in either half still shows
    // what was recorded. The failures above this point carry only their reason.
    run.messages = std::move(recorder.messages);
    if (lines == RestoreResult::kFailed) return Failed(std::move(run), "Failed to restore Line Numbers");
    if (variables == RestoreResult::kFailed) return Failed(std::move(run), "Failed to restore Local Variables");
    run.bytes = klass.Serialize();
    if (!run.bytes) return Failed(std::move(run), "Can't write the restored class: " + klass.LastSaveError());
    run.result = lines == RestoreResult::kPartial || variables == RestoreResult::kPartial ? RestoreResult::kPartial
                                                                                          : RestoreResult::kComplete;
    return run;
}

void ArchiveRestorer::Take(std::size_t index, ClassRun run) {
    const std::string shown = Shown(index);
    // Only a run that has not failed claims its path, so a failed class does not block a later one
    // of the same name. When two entries both hold class A, the second is turned into a failure
    // here and its entry keeps its bytes.
    if (run.result != RestoreResult::kFailed && !listing_paths_.insert(run.listing_path).second) {
        // Two entries of one class (duplicate names, a class filed under another name): the first
        // one keeps the listing.
        run = Failed(std::move(run), "Its disassembly file " + run.listing_path.string() +
                                         " is that of a class before it in the archive");
    }
    for (const auto& message : run.messages) {
        if (message.error) console_.Error("%s: %s\n", shown.c_str(), message.text.c_str());
        else console_.Log(kLogFailure, "%s: %s\n", shown.c_str(), message.text.c_str());
    }
    // Tested again rather than in an else branch, because the check above may just have made the
    // run a failure.
    if (run.result == RestoreResult::kFailed) {
        console_.Error("%s: %s; the class is left as it was.\n", shown.c_str(), run.failure.c_str());
        ++failed_;
        return;
    }
    ++(run.result == RestoreResult::kComplete ? restored_ : partly_);
    // The key is the entry's index in the archive, not its position among the classes.
    changes_.contents.emplace(index, std::move(*run.bytes));
    listings_.push_back(std::move(*run.listing));
}

// The signature a restored class breaks is taken off; none when the jar is not signed, the line
// that names the signature when it was taken off (printed once the jar is written), or an empty
// line when it could not be (said here).
std::optional<std::string> ArchiveRestorer::RemoveSignature() {
    auto signature = FindJarSignature(archive_);
    if (!signature) return std::nullopt;
    ArchiveError error;
    // Works on the same `changes_` that hold the restored classes, so it has to come after the
    // last Take and before WriteArchive.
    if (!RemoveJarSignature(archive_, *signature, changes_, &error)) {
        console_.Error("Can't remove the signature of %s: %s.\n", shown_.c_str(), error.reason.c_str());
        return std::string();
    }
    // Signers "A" and "B" of app.jar give "Removed the signatures A, B of app.jar: ...".
    std::string signers;
    for (const auto& signer : signature->signers) signers += (signers.empty() ? "" : ", ") + signer;
    return std::string(signature->signers.size() == 1 ? "Removed the signature " : "Removed the signatures ") +
           signers + " of " + shown_ + ": the restored classes no longer match it.";
}

// The listings first, then the archive; a failure takes the listings back, so nothing changes.
bool ArchiveRestorer::PutInPlace(const std::optional<std::string>& signature_line) {
    FileWriteFailure failure;
    for (std::size_t i = 0; i < listings_.size(); ++i) {
        // On a failure the listings before this one are taken back, last first: when number 2
        // fails, numbers 1 and 0 are reverted.
        if (!listings_[i].Commit(&failure)) {
            console_.Error("Can't write disassembly file %s: %s.\n", listings_[i].target().c_str(),
                           FileWriteFailureReason(failure).c_str());
            while (i-- > 0) listings_[i].Revert();
            return false;
        }
    }
    ArchiveError error;
    // The archive's own path is the target, so this replaces the input. It comes last so that a
    // failure here leaves just the listings to undo.
    if (!WriteArchive(archive_, changes_, archive_.Path(), &error)) {
        for (auto& listing : listings_) listing.Revert();
        console_.Error("Can't save output %s %s: %s.\n", archive_.Kind() == ArchiveKind::kFolder ? "folder" : "archive",
                       shown_.c_str(), error.reason.c_str());
        return false;
    }
    if (signature_line) console_.Log(kLogFailure, "%s\n", signature_line->c_str());
    return true;
}

const char* Classes(std::size_t count) { return count == 1 ? "class" : "classes"; }

// With 3 classes complete, 1 partial and 1 failed the line reads "restored in 3 classes of
// app.jar, partly in 1, failed in 1". The first number counts complete classes alone, so it can be
// 0 when the others are partial.
int ArchiveRestorer::Summary() const {
    if (partly_ == 0 && failed_ == 0) {
        console_.Log(kLogFailure, "Debug Info restored successfully in %zu %s of %s.\n", restored_, Classes(restored_),
                     shown_.c_str());
        return kExitRestored;
    }
    std::string counts;
    if (partly_ != 0) counts += ", partly in " + std::to_string(partly_);
    if (failed_ != 0) counts += ", failed in " + std::to_string(failed_);
    console_.Log(kLogFailure, "Debug Info restored in %zu %s of %s%s: see the messages above.\n", restored_,
                 Classes(restored_), shown_.c_str(), counts.c_str());
    return kExitPartlyRestored;
}

int ArchiveRestorer::Run(unsigned threads) {
    std::vector<std::size_t> classes;
    for (std::size_t i = 0; i < archive_.Entries().size(); ++i) {
        if (IsClassEntry(archive_.Entries()[i])) classes.push_back(i);
    }
    classes_ = classes.size();
    if (classes.empty()) {
        console_.Error("%s holds no class file.\n", shown_.c_str());
        return kExitFailed;
    }
    // The first function does the restoring on the threads, the second hands each result to Take.
    // Both get a position in `classes`, which has to be mapped to the entry index.
    ForEachInParallel(
        classes.size(), threads, [&](std::size_t i) { return RestoreClass(classes[i]); },
        [&](std::size_t i, ClassRun run) { Take(classes[i], std::move(run)); });
    // Leaves before the signature is touched: a signed jar in which nothing was restored keeps it.
    // One partly restored class is enough to go on.
    if (restored_ + partly_ == 0) {
        console_.Error("Debug Info not restored: none of the %zu %s of %s could be restored.\n", classes_,
                       Classes(classes_), shown_.c_str());
        return kExitFailed;
    }
    auto signature_line = RemoveSignature();
    // An empty line means the signature could not be removed, whereas no value means the jar is
    // unsigned and the run goes on.
    if (signature_line && signature_line->empty()) return kExitFailed;
    if (!PutInPlace(signature_line)) return kExitFailed;
    return Summary();
}

}  // namespace

int RestoreArchive(const Archive& archive, std::string_view shown, CLogger& console, unsigned threads) {
    // The view need not end in a zero byte, which "%s" requires.
    const std::string shown_text(shown);
    console.Log(kLogFailure, "Restoring Debug Info for: %s...\n", shown_text.c_str());
    FileWriteFailure refusal;
    // Asked before any class is restored, so that a long run does not end in a refusal. A folder
    // is not replaced as one file, so the question does not apply to it.
    if (archive.Kind() != ArchiveKind::kFolder && !MayReplaceFile(archive.Path(), &refusal)) {
        console.Error("Can't save output archive %s: %s.\n", shown_text.c_str(), FileWriteFailureReason(refusal).c_str());
        return kExitFailed;
    }
    auto folder = ListingFolderFor(archive.Path());
    if (!folder) {
        console.Error("Can't make a disassembly folder name from %s.\n", shown_text.c_str());
        return kExitFailed;
    }
    // An input named like its listing folder ("app.vel") would get the listings written into it.
    if (IsSameFile(*folder, archive.Path())) {
        console.Error("The disassembled output folder %s is the input.\n", folder->c_str());
        return kExitFailed;
    }
    std::error_code error;
    // Has to be asked before the folder is made, because the answer decides whether a failed run
    // may delete it.
    const bool folder_existed = fs::exists(*folder, error);
    fs::create_directories(*folder, error);
    if (error) {
        console.Error("Can't make the folder %s: %s.\n", folder->c_str(), error.message().c_str());
        return kExitFailed;
    }
    // The restorer lives only for this statement, so its staged listings are destroyed before the
    // folder may be removed.
    int exit_code = ArchiveRestorer(archive, shown, console, *folder).Run(threads);
    // A run that wrote nothing leaves no empty folders behind.
    if (exit_code == kExitFailed && !folder_existed) fs::remove_all(*folder, error);
    return exit_code;
}

}  // namespace vel
