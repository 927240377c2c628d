#pragma once
// The entries of an archive or folder arranged as the workspace tree shows them: packages with
// their classes, the versions of a multi-release jar, folders with the other files. Built from
// the entry list alone: no class is read or parsed for it.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace vel {

struct WorkspaceNode {
    enum Kind {
        kRoot,
        kPackage,  // "com.x.y", or "(default package)"
        kRelease,  // "META-INF/versions/11": the classes and files a Java 11 runtime takes instead
        kFolder,   // "META-INF/": a folder of other files
        kClass,    // "Y.class"
        kFile,     // any other entry; one whose name is no safe path shows its whole name
    };
    Kind kind = kRoot;
    std::u16string label;
    std::optional<std::size_t> entry;  // the archive entry of a class or file
    std::size_t parent = 0;
    std::size_t row = 0;  // its place among its parent's children
    std::vector<std::size_t> children;
};

class WorkspaceTree {
public:
    // Top level: packages, then the versions of a multi-release jar (numerically), then folders of
    // other files, then the other files of the top folder, then entries whose names are no safe
    // paths. Each level is sorted by name. Directory entries are left out: the folders show them.
    static WorkspaceTree Build(std::span<const ArchiveEntry> entries);

    static constexpr std::size_t kRootNode = 0;
    const WorkspaceNode& Node(std::size_t node) const { return nodes_[node]; }
    std::size_t NodeCount() const { return nodes_.size(); }
    // The node of a class or file entry; none for a directory entry.
    std::optional<std::size_t> NodeOfEntry(std::size_t entry) const;

private:
    std::size_t Add(std::size_t parent, WorkspaceNode::Kind kind, std::u16string label,
                    std::optional<std::size_t> entry = std::nullopt);

    std::vector<WorkspaceNode> nodes_;
    std::vector<std::optional<std::size_t>> node_of_entry_;
};

// Whether the tree shows `entry` as a class that can be opened: a file ending in ".class" with a
// safe name.
bool IsClassEntry(const ArchiveEntry& entry);

}  // namespace vel
