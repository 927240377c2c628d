#pragma once
// Searching every class of a workspace (ClassSearchQuery) on worker threads: each class is read
// from the archive and parsed on its own, but a class with unsaved edits is searched as edited.
// The search can be cancelled between classes and tells how many classes it has done.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "text/class_search.h"

namespace vel {

class Workspace;

// What a search reads: the archive as it was when the search started, and the bytes of the
// classes whose documents have unsaved edits, by entry.
struct WorkspaceSearchSource {
    Archive archive;
    std::map<std::size_t, std::vector<std::uint8_t>> edited;
};

// Taken on the window's thread before the search starts, so that the search never touches a
// document the user edits meanwhile. A changed class that cannot be written is searched as the
// archive holds it.
WorkspaceSearchSource TakeSearchSource(Workspace& workspace);

// Shared between the search and the window: the window sets `cancel`, the search counts `done`
// out of `total` (the class entries), which it sets before the first class.
struct WorkspaceSearchProgress {
    std::atomic<bool> cancel{false};
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> total{0};
};

struct WorkspaceSearchHit {
    std::size_t entry = 0;
    std::string entry_name;     // the entry's stored name
    std::u16string class_name;  // as text ("com/x/Y.class")
    ClassSearchHit hit;
};

struct WorkspaceSearchResult {
    std::vector<WorkspaceSearchHit> hits;  // in archive order, each class's in its own order
    // "com/x/Y.class: <reason>" for each class that could not be read or parsed.
    std::vector<std::u16string> failures;
    bool cancelled = false;
};

// Searches every class entry of `source` with `threads` workers (at least one). Classes that do not
// contain the query's required bytes are not parsed.
WorkspaceSearchResult SearchWorkspace(const WorkspaceSearchSource& source, const CompiledClassSearch& search,
                                      WorkspaceSearchProgress& progress, unsigned threads = 2);

}  // namespace vel
