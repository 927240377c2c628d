#pragma once
// What an opened archive holds: shared by reading (archive.cpp) and writing (archive_writer.cpp).

#include "archive/archive.h"
#include "archive/zip_layout.h"

namespace vel {

// The helpers of both files take this; Archive::State is it under the name the class knows.
struct ArchiveData {
    ArchiveKind kind = ArchiveKind::kZip;
    std::filesystem::path path;
    std::vector<ArchiveEntry> entries;
    std::vector<std::string> notes;
    // A zip's or jmod's whole file and where its parts lie; empty for a folder.
    std::vector<std::uint8_t> bytes;
    ZipLayout layout;
};

struct Archive::State : ArchiveData {};

}  // namespace vel
