/*
 * Sorts archive entries into groups and then lays the groups out as a tree of nodes that refer to
 * each other by index. Build makes one pass over the entries, where ReleaseOf splits off a version
 * prefix and Place files the remainder under a package, a folder or the loose files of its level.
 * It then creates the nodes group by group through Add, which also records the node of each entry.
 * The ordered maps give packages, folders and versions their order, while the entries inside a
 * group are sorted by base name.
 */
#include "app/workspace_tree.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>

#include "base/text_convert.h"

namespace vel {
namespace {

constexpr std::string_view kVersionsFolder = "META-INF/versions/";
constexpr std::string_view kClassSuffix = ".class";

// The entries of one level: the top of the archive or one version of a multi-release jar.
struct Level {
    std::map<std::string, std::vector<std::size_t>> packages;  // by dotted name
    std::map<std::string, std::vector<std::size_t>> folders;   // by path ending in '/'
    std::vector<std::size_t> files;
};

std::string_view BaseName(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Keeps the trailing slash: "com/x/Y.class" gives "com/x/", and "Y.class" gives an empty view.
std::string_view FolderOf(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

// "META-INF/versions/11/com/x/Y.class": the version 11 and the rest "com/x/Y.class".
std::optional<unsigned> ReleaseOf(std::string_view name, std::string_view& rest) {
    if (!name.starts_with(kVersionsFolder)) return std::nullopt;
    std::string_view tail = name.substr(kVersionsFolder.size());
    unsigned version = 0;
    const auto [end, error] = std::from_chars(tail.data(), tail.data() + tail.size(), version);
    // The digits must be followed by a slash. "META-INF/versions/x/Y.class" has no number,
    // "META-INF/versions/11" has nothing after it, and a number too large for `unsigned` is an
    // error; such names are placed at the top level.
    if (error != std::errc() || end == tail.data() || end == tail.data() + tail.size() || *end != '/') {
        return std::nullopt;
    }
    rest = tail.substr(static_cast<std::size_t>(end - tail.data()) + 1);
    if (rest.empty()) return std::nullopt;
    return version;
}

void Place(Level& level, std::string_view rest, std::size_t entry) {
    // A file named just ".class", alone or in a folder, has no class name before the suffix and is
    // filed with the other files.
    if (rest.ends_with(kClassSuffix) && rest.size() > kClassSuffix.size() && BaseName(rest) != kClassSuffix) {
        std::string package(FolderOf(rest));
        // "com/x/" loses its slash and becomes "com.x". A class outside any folder keeps the empty
        // key, which Build labels as the default package.
        if (!package.empty()) package.pop_back();
        std::replace(package.begin(), package.end(), '/', '.');
        level.packages[package].push_back(entry);
    } else if (FolderOf(rest).empty()) {
        level.files.push_back(entry);
    } else {
        level.folders[std::string(FolderOf(rest))].push_back(entry);
    }
}

}  // namespace

bool IsClassEntry(const ArchiveEntry& entry) {
    // Takes the stored name with any version prefix, so classes under "META-INF/versions/11/"
    // count too.
    return !entry.directory && !entry.unsafe_name && entry.name.ends_with(kClassSuffix) &&
           BaseName(entry.name) != kClassSuffix;
}

std::size_t WorkspaceTree::Add(std::size_t parent, WorkspaceNode::Kind kind, std::u16string label,
                               std::optional<std::size_t> entry) {
    const std::size_t node = nodes_.size();
    // The parent's child count before the new node is linked is its row: 0 for the first child, 1
    // for the second. Nodes are linked by index because growing the vector can move them.
    nodes_.push_back({kind, std::move(label), entry, parent, nodes_[parent].children.size(), {}});
    nodes_[parent].children.push_back(node);
    if (entry) node_of_entry_[*entry] = node;
    return node;
}

std::optional<std::size_t> WorkspaceTree::NodeOfEntry(std::size_t entry) const {
    // Directory entries hold no node, and an index past the list also gives none.
    return entry < node_of_entry_.size() ? node_of_entry_[entry] : std::nullopt;
}

WorkspaceTree WorkspaceTree::Build(std::span<const ArchiveEntry> entries) {
    Level top;
    std::map<unsigned, Level> releases;
    std::vector<std::size_t> unsafe;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ArchiveEntry& entry = entries[i];
        if (entry.directory) continue;
        // Tested before the name is split, so an unsafe name never forms a package, folder or
        // version, even when it ends in ".class".
        if (entry.unsafe_name) {
            unsafe.push_back(i);
            continue;
        }
        // Starts as the whole name, which is what Place gets for an entry outside the version
        // folders.
        std::string_view rest = entry.name;
        if (std::optional<unsigned> release = ReleaseOf(entry.name, rest)) Place(releases[*release], rest, i);
        else Place(top, rest, i);
    }

    WorkspaceTree tree;
    // The root must be the first node, since kRootNode is 0 and Add reads the parent from the
    // vector.
    tree.nodes_.push_back({});
    // Sized before the first Add, which writes to it by entry index without growing it.
    tree.node_of_entry_.assign(entries.size(), std::nullopt);
    auto by_base_name = [&entries](std::vector<std::size_t>& list) {
        // Stable, so entries with the same base name keep the archive's order.
        std::stable_sort(list.begin(), list.end(), [&entries](std::size_t a, std::size_t b) {
            return BaseName(entries[a].name) < BaseName(entries[b].name);
        });
    };
    auto add_files = [&](std::size_t parent, std::vector<std::size_t>& list, WorkspaceNode::Kind kind) {
        by_base_name(list);
        for (std::size_t entry : list) {
            const std::string_view name = entries[entry].name;
            tree.Add(parent, kind, Utf8ToUtf16(kind == WorkspaceNode::kFile && entries[entry].unsafe_name ? name : BaseName(name)),
                     entry);
        }
    };
    auto add_level = [&](std::size_t parent, Level& level) {
        for (auto& [package, classes] : level.packages) {
            const std::u16string label = package.empty() ? u"(default package)" : Utf8ToUtf16(package);
            add_files(tree.Add(parent, WorkspaceNode::kPackage, label), classes, WorkspaceNode::kClass);
        }
        // Folders are not nested: "a/" and "a/b/" become siblings, each labelled with its full
        // path.
        for (auto& [folder, files] : level.folders) {
            add_files(tree.Add(parent, WorkspaceNode::kFolder, Utf8ToUtf16(folder)), files, WorkspaceNode::kFile);
        }
        add_files(parent, level.files, WorkspaceNode::kFile);
    };

    // The versions come right after the packages, so that a class and its versions stand close.
    Level& packages_only = top;
    // Folders and loose files of the top level are set aside so that add_level can run twice for
    // the root, with the versions in between.
    Level rest_of_top;
    rest_of_top.folders = std::move(packages_only.folders);
    rest_of_top.files = std::move(packages_only.files);
    // A moved-from container has no guaranteed contents, so both are cleared to keep the first
    // call from adding them.
    packages_only.folders.clear();
    packages_only.files.clear();
    add_level(kRootNode, packages_only);
    // The keys are numbers, so version 9 comes before 11, which sorting as text would reverse.
    for (auto& [version, level] : releases) {
        const std::string folder = std::string(kVersionsFolder) + std::to_string(version);
        add_level(tree.Add(kRootNode, WorkspaceNode::kRelease, Utf8ToUtf16(folder)), level);
    }
    add_level(kRootNode, rest_of_top);
    add_files(kRootNode, unsafe, WorkspaceNode::kFile);
    return tree;
}

}  // namespace vel
