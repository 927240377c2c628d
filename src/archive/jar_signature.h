#pragma once
// The signature of a signed jar: which entries carry it, and how to take it off so that the jar
// loads again after one of its classes changed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace vel {

struct JarSignature {
    std::vector<std::size_t> files;     // META-INF/*.SF, *.RSA, *.DSA, *.EC (entry indexes)
    std::optional<std::size_t> manifest;  // META-INF/MANIFEST.MF
    std::vector<std::string> signers;   // the signature files' base names ("MYKEY" for MYKEY.SF)
};

// The jar's signature; none when it is not signed.
std::optional<JarSignature> FindJarSignature(const Archive& archive);

// The manifest without the per-entry digests that signing added (`*-Digest` attributes; a named
// section left with only its Name is dropped); the main section and every other attribute kept
// byte for byte, line endings and continuation lines included.
std::vector<std::uint8_t> ManifestWithoutDigests(std::span<const std::uint8_t> manifest);

// Adds to `changes` what removes the signature: the signature files left out, the manifest
// without digests. False, with the reason, when the manifest cannot be read.
bool RemoveJarSignature(const Archive& archive, const JarSignature& signature, ArchiveChanges& changes,
                        ArchiveError* error);

}  // namespace vel
