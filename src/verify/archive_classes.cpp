#include "verify/archive_classes.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>

#include "verify/class_summary.h"

namespace vel {

namespace {

using EntryIndex = std::map<std::string, std::size_t, std::less<>>;

constexpr std::string_view kClassSuffix = ".class";
constexpr std::string_view kJmodClasses = "classes/";
constexpr std::string_view kSigSuffix = ".sig";

bool IsUsable(const ArchiveEntry& entry) { return !entry.directory && !entry.unsafe_name; }

// ct.sym names each release by one character, '7'..'9' then 'A' for 10, 'B' for 11 and so on.
char ReleaseLetter(int release) {
    if (release < 10) return static_cast<char>('0' + std::max(release, 0));
    return static_cast<char>('A' + std::min(release - 10, 'Z' - 'A'));
}

// The release letters of a ct.sym entry ("9AB/java.base/java/lang/Object.sig" -> "9AB"), and the
// class path after its module ("java/lang/Object"); none for an entry that is no class signature.
struct CtSymEntry {
    std::string_view releases;
    std::string_view class_name;
};
std::optional<CtSymEntry> SplitCtSymEntry(std::string_view name) {
    if (!name.ends_with(kSigSuffix)) return std::nullopt;
    const std::size_t releases_end = name.find('/');
    if (releases_end == std::string_view::npos) return std::nullopt;
    const std::size_t module_end = name.find('/', releases_end + 1);
    if (module_end == std::string_view::npos) return std::nullopt;
    std::string_view class_name = name.substr(module_end + 1);
    class_name.remove_suffix(kSigSuffix.size());
    return CtSymEntry{name.substr(0, releases_end), class_name};
}

// The release whose classes a ct.sym lookup uses: the newest one it describes up to `wanted` (a
// JDK's ct.sym stops before the JDK's own release); the newest of all when none is that old or the
// release is not known (0).
char CtSymRelease(const std::vector<ArchiveEntry>& entries, int wanted) {
    const char limit = ReleaseLetter(wanted);
    char newest = 0, newest_allowed = 0;
    for (const ArchiveEntry& entry : entries) {
        if (!IsUsable(entry)) continue;
        auto split = SplitCtSymEntry(entry.name);
        if (!split) continue;
        for (char letter : split->releases) {
            newest = std::max(newest, letter);
            if (letter <= limit) newest_allowed = std::max(newest_allowed, letter);
        }
    }
    return wanted > 0 && newest_allowed != 0 ? newest_allowed : newest;
}

void AddEntry(EntryIndex& index, std::string_view class_name, std::size_t entry) {
    // The first entry of a name is the one a class loader finds.
    index.emplace(std::string(class_name), entry);
}

// Class files by class name. A multi-release jar's versioned entries index as
// "META-INF/versions/9/com/x/Y", a name no class has, so its base entries are the ones found.
EntryIndex IndexClassFiles(const std::vector<ArchiveEntry>& entries, std::string_view prefix,
                           const std::set<std::size_t>& hidden) {
    EntryIndex index;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string_view name = entries[i].name;
        if (!IsUsable(entries[i]) || hidden.contains(i) || !name.starts_with(prefix) || !name.ends_with(kClassSuffix)) {
            continue;
        }
        name.remove_prefix(prefix.size());
        name.remove_suffix(kClassSuffix.size());
        AddEntry(index, name, i);
    }
    return index;
}

EntryIndex IndexCtSym(const std::vector<ArchiveEntry>& entries, int release, const std::set<std::size_t>& hidden) {
    const char chosen = CtSymRelease(entries, release);
    EntryIndex index;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!IsUsable(entries[i]) || hidden.contains(i)) continue;
        auto split = SplitCtSymEntry(entries[i].name);
        if (split && split->releases.find(chosen) != std::string_view::npos) AddEntry(index, split->class_name, i);
    }
    return index;
}

}  // namespace

struct ArchiveClasses::State {
    std::filesystem::path path;
    ClassLayout layout;
    int release;
    std::set<std::size_t> hidden;

    std::once_flag indexed;
    std::optional<Archive> archive;  // opened on the first look-up when made from a path
    EntryIndex index;

    std::shared_mutex cache_mutex;
    std::map<std::string, std::optional<ClassSummary>, std::less<>> cache;  // by class name, each entry read so far

    void Index() {
        if (!archive) {
            ArchiveError ignored;  // an archive that cannot be opened provides no class, like a class path's
            archive = Archive::Open(path, &ignored);
            if (!archive) return;
        }
        const auto& entries = archive->Entries();
        switch (layout) {
            case ClassLayout::kClassPath: index = IndexClassFiles(entries, {}, hidden); break;
            case ClassLayout::kJmod: index = IndexClassFiles(entries, kJmodClasses, hidden); break;
            case ClassLayout::kCtSym: index = IndexCtSym(entries, release, hidden); break;
        }
    }

    // The summary of the class in `entry`, when it holds a readable class file named `name`: the
    // JVM refuses a class found under another name.
    std::optional<ClassSummary> Summarize(std::size_t entry, std::string_view name) const {
        ArchiveError ignored;
        auto bytes = archive->Read(entry, &ignored);
        if (!bytes) return std::nullopt;
        auto summary = ReadClassSummary(*bytes);
        if (!summary || summary->name != name) return std::nullopt;
        return summary;
    }
};

ClassLayout ClassLayoutOf(const Archive& archive) {
    return archive.Kind() == ArchiveKind::kJmod ? ClassLayout::kJmod : ClassLayout::kClassPath;
}

ArchiveClasses::ArchiveClasses(Archive archive, ClassLayout layout, int release, std::set<std::size_t> hidden)
    : state_(std::make_unique<State>()) {
    state_->archive = std::move(archive);
    state_->path = state_->archive->Path();
    state_->layout = layout;
    state_->release = release;
    state_->hidden = std::move(hidden);
}

ArchiveClasses::ArchiveClasses(std::filesystem::path path, ClassLayout layout, int release)
    : state_(std::make_unique<State>()) {
    state_->path = std::move(path);
    state_->layout = layout;
    state_->release = release;
}

ArchiveClasses::~ArchiveClasses() = default;

std::optional<ClassSummary> ArchiveClasses::Find(std::string_view name) const {
    State& state = *state_;
    std::call_once(state.indexed, [&state] { state.Index(); });
    {
        std::shared_lock lock(state.cache_mutex);
        if (auto cached = state.cache.find(name); cached != state.cache.end()) return cached->second;
    }
    auto entry = state.index.find(name);
    if (entry == state.index.end()) return std::nullopt;
    // Read outside the lock so that threads asking for different classes do not wait on each
    // other; two asking for the same one both read it and store the same summary.
    auto summary = state.Summarize(entry->second, name);
    std::unique_lock lock(state.cache_mutex);
    state.cache.emplace(std::string(name), summary);
    return summary;
}

}  // namespace vel
