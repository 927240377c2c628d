/*
 * Runs a compiled query over the classes of a workspace and gathers hits and failures in archive
 * order. TakeSearchSource first copies what the workers need: the archive handle and the
 * serialized bytes of edited classes. SearchWorkspace then lists the class entries and lets the
 * workers draw indexes from one atomic counter, and SearchEntry turns each index into an outcome
 * of its own. The outcomes are merged after the workers have been joined, so they need no lock.
 */
#include "app/workspace_search.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

#include "app/class_document.h"
#include "app/workspace.h"
#include "app/workspace_tree.h"
#include "base/text_convert.h"
#include "model/class_file.h"

namespace vel {

WorkspaceSearchSource TakeSearchSource(Workspace& workspace) {
    WorkspaceSearchSource source{workspace.archive(), {}};
    for (std::size_t entry : workspace.ChangedClasses()) {
        CClassFile* klass = workspace.LoadedClass(entry);
        if (!klass) continue;
        // With no bytes stored here, SearchEntry finds nothing under this index and falls back to
        // reading the archive.
        if (std::optional<std::vector<std::uint8_t>> bytes = klass->Serialize()) source.edited[entry] = std::move(*bytes);
    }
    return source;
}

namespace {

bool Contains(std::span<const std::uint8_t> bytes, std::string_view needle) {
    // A query that requires no bytes rules out no class, so each one goes on to be parsed.
    if (needle.empty()) return true;
    auto found = std::search(bytes.begin(), bytes.end(),
                             std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    return found != bytes.end();
}

struct ClassOutcome {
    std::vector<ClassSearchHit> hits;
    std::optional<std::u16string> failure;
};

ClassOutcome SearchEntry(const WorkspaceSearchSource& source, std::size_t entry, const CompiledClassSearch& search) {
    ClassOutcome outcome;
    // Owns the archive's bytes until the function returns, because `bytes` is only a view. Edited
    // bytes are viewed in place and not copied.
    std::optional<std::vector<std::uint8_t>> read;
    std::span<const std::uint8_t> bytes;
    if (auto edited = source.edited.find(entry); edited != source.edited.end()) {
        bytes = edited->second;
    } else {
        ArchiveError error;
        read = source.archive.Read(entry, &error);
        if (!read) {
            outcome.failure = Utf8ToUtf16(error.reason);
            return outcome;
        }
        bytes = *read;
    }
    // A scan of the raw bytes is cheaper than parsing, so a class without the needle ends here
    // with neither hits nor a failure.
    if (!Contains(bytes, search.RequiredBytes())) return outcome;
    CClassFile klass(nullptr);
    if (!klass.LoadFromBytes(bytes, source.archive.Entries()[entry].name)) {
        outcome.failure = LoadFailureReason(klass);
        return outcome;
    }
    outcome.hits = SearchClass(klass, search);
    return outcome;
}

}  // namespace

WorkspaceSearchResult SearchWorkspace(const WorkspaceSearchSource& source, const CompiledClassSearch& search,
                                      WorkspaceSearchProgress& progress, unsigned threads) {
    const std::vector<ArchiveEntry>& entries = source.archive.Entries();
    std::vector<std::size_t> classes;
    for (std::size_t entry = 0; entry < entries.size(); ++entry) {
        if (IsClassEntry(entries[entry])) classes.push_back(entry);
    }
    progress.total = classes.size();
    // Each worker takes the next class not taken; the outcomes keep the archive's order.
    std::vector<ClassOutcome> outcomes(classes.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // Cancel is tested before an index is taken, so a class already begun is finished. With 3
        // classes and 2 workers, indexes 0, 1 and 2 are handed out once each, and drawing 3 or 4
        // ends a loop.
        for (std::size_t i; !progress.cancel && (i = next++) < classes.size();) {
            outcomes[i] = SearchEntry(source, classes[i], search);
            ++progress.done;
        }
    };
    std::vector<std::jthread> workers;
    // The calling thread works too, so `threads` = 2 starts one extra thread, and 0 or 1 starts
    // none.
    for (unsigned t = 1; t < std::max(threads, 1u); ++t) workers.emplace_back(work);
    work();
    // Destroying a jthread joins it. The outcomes may be read only after this.
    workers.clear();

    WorkspaceSearchResult result;
    // A cancelled search still returns what its finished classes gave; classes not reached add
    // nothing.
    result.cancelled = progress.cancel;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const std::string& entry_name = entries[classes[i]].name;
        const std::u16string name = Utf8ToUtf16(entry_name);
        if (outcomes[i].failure) result.failures.push_back(name + u": " + *outcomes[i].failure);
        for (ClassSearchHit& hit : outcomes[i].hits) result.hits.push_back({classes[i], entry_name, name, std::move(hit)});
    }
    return result;
}

}  // namespace vel
