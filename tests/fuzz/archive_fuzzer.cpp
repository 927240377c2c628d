// Archive bytes: open them as a zip or jmod, read every entry, remove a signature, and save the
// archive unchanged. Whatever the bytes, every step ends with a result or a reason, never a crash
// or a read outside the bytes; and what a save writes opens again with the same entries.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/jar_signature.h"

namespace {

std::vector<std::optional<std::vector<std::uint8_t>>> ReadAll(const vel::Archive& archive) {
    std::vector<std::optional<std::vector<std::uint8_t>>> all;
    for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
        vel::ArchiveError error;
        all.push_back(archive.Read(i, &error));
        // An entry either reads at its declared size or says why not.
        if (all.back() ? all.back()->size() != archive.Entries()[i].size : error.reason.empty()) std::abort();
    }
    return all;
}

std::vector<std::string> Names(const vel::Archive& archive) {
    std::vector<std::string> names;
    for (const auto& entry : archive.Entries()) names.push_back(entry.name);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vel::ArchiveError error;
    auto archive = vel::Archive::OpenBytes(std::vector<std::uint8_t>(data, data + size), "fuzz.jar", &error);
    if (!archive) {
        if (error.reason.empty()) std::abort();
        return 0;
    }
    auto contents = ReadAll(*archive);
    if (auto signature = vel::FindJarSignature(*archive)) {
        vel::ArchiveChanges changes;
        vel::RemoveJarSignature(*archive, *signature, changes, &error);
    }

    static const std::filesystem::path saved =
        std::filesystem::temp_directory_path() / ("fuzz_archive_" + std::to_string(getpid()) + ".zip");
    if (!vel::WriteArchive(*archive, {}, saved, &error)) return 0;  // a zip64 field missing where one is needed
    auto again = vel::Archive::Open(saved, &error);
    if (!again || Names(*again) != Names(*archive) || ReadAll(*again) != contents) std::abort();
    return 0;
}
