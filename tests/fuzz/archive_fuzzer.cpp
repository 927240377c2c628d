// Archive bytes: open them as a zip or jmod, read every entry, and find and remove a signature.
// Whatever the bytes, every step ends with an archive or a reason, never a crash or a read outside
// the bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive/archive.h"
#include "archive/jar_signature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vel::ArchiveError error;
    auto archive = vel::Archive::OpenBytes(std::vector<std::uint8_t>(data, data + size), "fuzz.jar", &error);
    if (!archive) {
        if (error.reason.empty()) std::abort();
        return 0;
    }
    for (std::size_t i = 0; i < archive->Entries().size(); ++i) {
        error.reason.clear();
        auto contents = archive->Read(i, &error);
        // An entry either reads at its declared size or says why not.
        if (contents ? contents->size() != archive->Entries()[i].size : error.reason.empty()) std::abort();
    }
    if (auto signature = vel::FindJarSignature(*archive)) {
        vel::ArchiveChanges changes;
        vel::RemoveJarSignature(*archive, *signature, changes, &error);
    }
    return 0;
}
