/*
 * Keeps an opened archive and one document for each class loaded from it, with the chosen class's
 * document swapped into the shared *shown_ object. Choose loads a class on first use and does the
 * swapping; lookups go through DocumentOf, which knows where the chosen one currently lives. Save
 * serializes the changed classes, settles the signature, writes the archive, reads it back and
 * hands the result to Adopt. Everything is keyed by entry index, so indexes taken before a save
 * that removed entries no longer fit afterwards.
 */
#include "app/workspace.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "app/class_document.h"
#include "base/paths.h"
#include "base/text_convert.h"
#include "restore/restore_archive.h"
#include "text/reference_text.h"

namespace vel {
namespace {

constexpr char16_t kErrorCaption[] = u"Error";
constexpr char16_t kSaveCaption[] = u"Vellmora - Save ?";

// The error overload gives false instead of throwing, so a target that does not exist yet counts
// as a different file. Equal paths are settled without asking the disk.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return a == b || std::filesystem::equivalent(a, b, error);
}

}  // namespace

// The tree and the signature are built from archive_, not from the moved-from parameter. This
// relies on archive_ being declared before them in the class, since members are initialized in
// declaration order. `shown` is kept as a plain pointer and must outlive the workspace.
Workspace::Workspace(Archive archive, Document& shown, CLogger* logger)
    : archive_(std::move(archive)),
      tree_(WorkspaceTree::Build(archive_.Entries())),
      signature_(FindJarSignature(archive_)),
      shown_(&shown),
      logger_(logger) {}

std::unique_ptr<Workspace> Workspace::Open(const std::filesystem::path& path, Document& shown, CLogger* logger,
                                           std::u16string* reason) {
    ArchiveError error;
    std::optional<Archive> archive = Archive::Open(path, &error);
    if (!archive) {
        if (reason) *reason = Utf8ToUtf16(error.reason);
        return nullptr;
    }
    std::unique_ptr<Workspace> workspace(new Workspace(std::move(*archive), shown, logger));
    // Emptied only after the archive has opened, so a failed open leaves the shown document alone.
    // The first Choose relies on this empty document: it is what ends up in the chosen class's
    // slot.
    shown.Reset(nullptr);
    return workspace;
}

std::u16string Workspace::EntryName(std::size_t entry) const { return Utf8ToUtf16(archive_.Entries()[entry].name); }

bool Workspace::IsClass(std::size_t entry) const {
    return entry < archive_.Entries().size() && IsClassEntry(archive_.Entries()[entry]);
}

std::filesystem::path Workspace::ClassPath(std::size_t entry) const {
    return archive_.Path() / std::filesystem::path(archive_.Entries()[entry].name);
}

std::optional<std::filesystem::path> Workspace::CurrentListingPath() const {
    // Requiring current_ here also makes the dereference of *current_ below valid.
    const CClassFile* klass = current_ ? shown_->Class() : nullptr;
    if (!klass) return std::nullopt;
    const CONSTANT_Utf8_info* name = FindClassName(klass->Pool(), klass->ThisClass());
    auto folder = ListingFolderFor(Path());
    auto relative = name ? ListingPathFor(name->String(), archive_.Entries()[*current_].name) : std::nullopt;
    if (!folder || !relative) return std::nullopt;
    return *folder / *relative;
}

const Document* Workspace::DocumentOf(std::size_t entry) const {
    // Must come before the map lookup: the current class still has a slot in documents_, but that
    // slot holds an empty document. While nothing is chosen, the empty optional equals no entry.
    if (current_ == entry) return shown_;
    auto found = documents_.find(entry);
    return found == documents_.end() ? nullptr : &found->second;
}

Document* Workspace::DocumentOf(std::size_t entry) {
    return const_cast<Document*>(std::as_const(*this).DocumentOf(entry));
}

bool Workspace::Choose(std::size_t entry, std::u16string* reason) {
    if (current_ == entry) return true;
    if (!IsClass(entry)) {
        if (reason) *reason = EntryName(entry) + u" is not a class.";
        return false;
    }
    if (!documents_.contains(entry)) {
        ArchiveError error;
        std::optional<std::vector<std::uint8_t>> bytes = archive_.Read(entry, &error);
        if (!bytes) {
            if (reason) *reason = Utf8ToUtf16(error.reason) + u".";
            return false;
        }
        // The class is loaded on its own and gets a slot only once it has succeeded. A slot made
        // earlier would make the next Choose take the failed class for a loaded one.
        auto klass = std::make_unique<CClassFile>(logger_);
        if (!klass->LoadFromBytes(*bytes, ClassPath(entry))) {
            if (reason) *reason = LoadFailureReason(*klass);
            return false;
        }
        documents_[entry].Reset(std::move(klass));
    }
    // The shown document goes back to its slot (which holds the empty one it left there), and the
    // chosen one takes its place.
    if (current_) std::swap(*shown_, documents_[*current_]);
    // With entry 3 shown and 7 chosen, slot 3 has just received its document back and *shown_ the
    // empty one; now *shown_ takes the document of 7 and slot 7 the empty one. Contents are
    // swapped, not pointers, so whoever holds the shown document keeps a valid reference.
    std::swap(*shown_, documents_[entry]);
    current_ = entry;
    return true;
}

CClassFile* Workspace::LoadedClass(std::size_t entry) {
    Document* document = DocumentOf(entry);
    return document ? document->Class() : nullptr;
}

bool Workspace::Modified(std::size_t entry) const {
    const Document* document = DocumentOf(entry);
    return document && document->Modified();
}

bool Workspace::Modified() const { return !ChangedClasses().empty(); }

// The current class is found too, because its emptied slot keeps its key in the map and Modified
// looks up the shown document instead of the slot. The map's ascending keys give the archive
// order.
std::vector<std::size_t> Workspace::ChangedClasses() const {
    std::vector<std::size_t> changed;
    for (const auto& [entry, document] : documents_) {
        if (Modified(entry)) changed.push_back(entry);
    }
    return changed;
}

// Dereferences signature_ without a check, so it may be called only for a signed jar.
std::u16string Workspace::SignatureQuestion() const {
    std::u16string signers;
    for (const std::string& signer : signature_->signers) {
        signers += (signers.empty() ? u"" : u", ") + Utf8ToUtf16(signer);
    }
    std::u16string files;
    for (std::size_t file : signature_->files) files += u"\n" + EntryName(file);
    return DisplayPath(Path()) + u" is signed (" + signers +
           u"). A changed class no longer matches the signature, and the jar would not load.\n\n"
           u"Press OK to remove the signature and save: these files are left out" +
           files + u"\nand the manifest loses its digests.\nPress Cancel to save nothing.";
}

// Ends the message with a full stop itself, so `reason` is passed without one.
void Workspace::ShowSaveError(UserInteraction& interaction, OwnerWindow owner, const std::filesystem::path& target,
                              std::u16string_view reason) const {
    interaction.ShowMessage(owner, kErrorCaption,
                            u"Error during file saving: " + DisplayPath(target) + u"\n" + std::u16string(reason) + u".",
                            MessageIcon::kError, MessageButtons::kOk);
}

Workspace::SaveResult Workspace::Save(UserInteraction& interaction, OwnerWindow owner,
                                      const std::filesystem::path& target) {
    // Every changed class is serialized into memory before any question or write, so one that
    // cannot be written stops the save with the target untouched.
    const std::vector<std::size_t> changed = ChangedClasses();
    ArchiveChanges changes;
    for (std::size_t entry : changed) {
        CClassFile& klass = *DocumentOf(entry)->Class();
        std::optional<std::vector<std::uint8_t>> bytes = klass.Serialize();
        if (!bytes) {
            ShowSaveError(interaction, owner, target, u"Can't write " + EntryName(entry) + u": " +
                                                          Utf8ToUtf16(klass.LastSaveError()));
            return SaveResult::kFailed;
        }
        changes.contents[entry] = std::move(*bytes);
    }
    // An unchanged signed jar skips this, so Save As copies it with its signature.
    if (signature_ && !changed.empty()) {
        if (interaction.ShowMessage(owner, kSaveCaption, SignatureQuestion(), MessageIcon::kWarning,
                                    MessageButtons::kOkCancel) != MessageAnswer::kOk) {
            return SaveResult::kCancelled;
        }
        ArchiveError error;
        // Works on `changes` rather than on the file, so the signature goes in the same write as
        // the new classes.
        if (!RemoveJarSignature(archive_, *signature_, changes, &error)) {
            ShowSaveError(interaction, owner, target, Utf8ToUtf16(error.reason));
            return SaveResult::kFailed;
        }
    }
    // Nothing to write over the archive itself; Save As still makes the copy.
    if (changes.contents.empty() && changes.removed.empty() && SameFile(target, Path())) return SaveResult::kSaved;
    ArchiveError error;
    if (!WriteArchive(archive_, changes, target, &error)) {
        ShowSaveError(interaction, owner, target, Utf8ToUtf16(error.reason));
        return SaveResult::kFailed;
    }
    // What was written is read back: from now on the unchanged entries are copied from there.
    std::optional<Archive> written = Archive::Open(target, &error);
    // Adopt computes the new indexes by arithmetic alone, so the count has to fit: 10 entries with
    // 2 removed must read back as 8. On a mismatch the old archive stays in place and the classes
    // still count as changed.
    if (!written || written->Entries().size() + changes.removed.size() != archive_.Entries().size()) {
        ShowSaveError(interaction, owner, target,
                      u"The archive was written but could not be read back" +
                          (written ? std::u16string() : u": " + Utf8ToUtf16(error.reason)));
        return SaveResult::kFailed;
    }
    // `changed` holds indexes of the old archive, so this has to come before Adopt renumbers the
    // documents.
    for (std::size_t entry : changed) DocumentOf(entry)->MarkSaved();
    Adopt(std::move(*written), changes.removed);
    return SaveResult::kSaved;
}

void Workspace::Adopt(Archive written, const std::set<std::size_t>& removed) {
    // The writer keeps the order and leaves out only the removed entries.
    auto new_index = [&removed](std::size_t entry) {
        // Subtracts the number of removed entries before this one. With 1 and 4 removed, entry 3
        // becomes 2 and entry 5 becomes 3.
        return entry - static_cast<std::size_t>(std::distance(removed.begin(), removed.lower_bound(entry)));
    };
    // Built as a new map, since keys cannot be changed in place. The current class's empty slot
    // moves along, which keeps it visible to ChangedClasses.
    std::map<std::size_t, Document> documents;
    for (auto& [entry, document] : documents_) documents.emplace(new_index(entry), std::move(document));
    documents_ = std::move(documents);
    if (current_) current_ = new_index(*current_);
    archive_ = std::move(written);
    tree_ = WorkspaceTree::Build(archive_.Entries());
    signature_ = FindJarSignature(archive_);
    // Comes last because ClassPath reads the new archive_ and DocumentOf needs the renumbered map
    // and current_. After Save As the classes would otherwise still carry paths inside the old
    // archive.
    for (auto& [entry, document] : documents_) {
        if (Document* loaded = DocumentOf(entry); loaded && loaded->Class()) loaded->Class()->SetFileName(ClassPath(entry));
    }
}

}  // namespace vel
