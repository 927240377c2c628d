#pragma once
// A jar (or another archive, or a folder of classes) opened as a whole. Each class inside is a
// document of its own, with its own edit history, loaded the first time it is chosen. The chosen
// class's document is the one the pages show (the `shown` document the workspace was opened
// with): choosing another class puts the shown one back in its place and brings the other in, so
// that every view, the Edit menu and the history follow the chosen class.
//
// Saving writes the archive once for all changed classes: every entry that was not changed keeps
// its bytes (see WriteArchive). A signed jar cannot keep its signature once a class changed; the
// save asks whether to remove the signature or to save nothing.

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/document.h"
#include "app/workspace_tree.h"
#include "archive/archive.h"
#include "archive/jar_signature.h"
#include "base/logger.h"
#include "base/user_interaction.h"

namespace vel {

class Workspace {
public:
    // Opens the archive or folder at `path` (absolute); none, with the reason, when it is neither.
    // On success `shown` is emptied: no class is chosen yet.
    static std::unique_ptr<Workspace> Open(const std::filesystem::path& path, Document& shown, CLogger* logger,
                                           std::u16string* reason);

    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const Archive& archive() const { return archive_; }
    const std::filesystem::path& Path() const { return archive_.Path(); }
    const WorkspaceTree& Tree() const { return tree_; }
    // The entry's stored name as text ("com/x/Y.class").
    std::u16string EntryName(std::size_t entry) const;
    bool IsClass(std::size_t entry) const;
    // The first entry named `name`.
    std::optional<std::size_t> Find(std::string_view name) const { return archive_.Find(name); }

    // The class shown in the pages; none before the first choice.
    std::optional<std::size_t> Current() const { return current_; }
    // Shows the class of `entry`: read and parsed the first time, afterwards with its history as it
    // was left. False, with the reason, when it is no class entry, cannot be read from the archive
    // or does not load; the shown class then stays as it was.
    bool Choose(std::size_t entry, std::u16string* reason);

    // The class of `entry` as it stands now, with its edits; null until it was first chosen.
    CClassFile* LoadedClass(std::size_t entry);

    // Whether the class of `entry` differs from its state in the archive on disk.
    bool Modified(std::size_t entry) const;
    // Whether any class does.
    bool Modified() const;
    // The changed classes' entries, in archive order.
    std::vector<std::size_t> ChangedClasses() const;
    // The document of a loaded class (the shown one for the current class); null for a class never
    // chosen.
    const Document* DocumentOf(std::size_t entry) const;

    // Where the restored debug info of the current class puts its listing: in the listing folder
    // beside the archive or folder, at the class's package path, as `vellmora /rdi app.jar` puts
    // it (a path inside the jar could not be written). None before a class is chosen, or when the
    // class name gives no path.
    std::optional<std::filesystem::path> CurrentListingPath() const;

    // The jar's signature; none when it is not signed.
    const std::optional<JarSignature>& Signature() const { return signature_; }
    // "app.jar is signed (MYKEY). ..." the question a save of changed classes asks first.
    std::u16string SignatureQuestion() const;

    // Writes the archive with every changed class to `target` (the archive's own path, or a new
    // one for Save As) and makes `target` the workspace's file. With changes in a signed jar, the
    // signature question comes first: OK removes the signature in the same write, Cancel writes
    // nothing. A class that cannot be written, or a failed write, is reported and leaves every
    // file and every class as it was. On success the written classes count as saved.
    enum class SaveResult { kSaved, kCancelled, kFailed };
    SaveResult Save(UserInteraction& interaction, OwnerWindow owner, const std::filesystem::path& target);

private:
    Workspace(Archive archive, Document& shown, CLogger* logger);
    Document* DocumentOf(std::size_t entry);
    // After a write: the written archive, read back, takes the place of the old one; each loaded
    // class moves to its entry there (the writer kept the order and left out `removed`).
    void Adopt(Archive written, const std::set<std::size_t>& removed);
    void ShowSaveError(UserInteraction& interaction, OwnerWindow owner, const std::filesystem::path& target,
                       std::u16string_view reason) const;
    // The path a class of the workspace carries as its file name.
    std::filesystem::path ClassPath(std::size_t entry) const;

    Archive archive_;
    WorkspaceTree tree_;
    std::optional<JarSignature> signature_;
    Document* shown_;
    CLogger* logger_;
    // The documents of the classes loaded so far but the current one, which is in *shown_.
    std::map<std::size_t, Document> documents_;
    std::optional<std::size_t> current_;
};

}  // namespace vel
