#include "archive/jar_signature.h"

#include <algorithm>
#include <string_view>

namespace vel {

namespace {

constexpr std::string_view kMetaInf = "META-INF/";
constexpr std::string_view kManifestName = "META-INF/MANIFEST.MF";
// The extensions of a signature's files: the signed digests, and the signature block of each key
// algorithm.
constexpr std::string_view kSignatureFile = ".SF";
constexpr std::string_view kBlockFiles[] = {".RSA", ".DSA", ".EC"};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The JVM matches the names below META-INF without regard to case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}
bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && EqualsIgnoringCase(text.substr(text.size() - end.size()), end);
}

// A file directly in META-INF: its name there, or empty.
std::string_view MetaInfFileName(std::string_view entry) {
    if (entry.size() <= kMetaInf.size() || !EqualsIgnoringCase(entry.substr(0, kMetaInf.size()), kMetaInf)) return {};
    std::string_view name = entry.substr(kMetaInf.size());
    return name.find('/') == std::string_view::npos ? name : std::string_view{};
}

// One line of the manifest with its line ending ("\r\n", "\n", "\r" or none at the very end).
struct ManifestLine {
    std::string_view text;  // without the ending
    std::string_view whole;  // with it
};

std::vector<ManifestLine> SplitLines(std::string_view manifest) {
    std::vector<ManifestLine> lines;
    std::size_t at = 0;
    while (at < manifest.size()) {
        std::size_t end = manifest.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            lines.push_back({manifest.substr(at), manifest.substr(at)});
            break;
        }
        std::size_t next = end + 1;
        if (manifest[end] == '\r' && next < manifest.size() && manifest[next] == '\n') ++next;
        lines.push_back({manifest.substr(at, end - at), manifest.substr(at, next - at)});
        at = next;
    }
    return lines;
}

// The name of the attribute a line starts (before its ':').
std::string_view AttributeName(std::string_view line) {
    std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? line : line.substr(0, colon);
}

// An attribute with its continuation lines (those that start with a space: the manifest breaks
// lines at 72 bytes).
struct Attribute {
    std::string_view name;
    std::string whole;
};

// One named section without its digests, or nothing when only its Name is left.
std::string SectionWithoutDigests(const std::vector<ManifestLine>& lines, std::size_t first, std::size_t end,
                                  std::string_view terminator) {
    std::vector<Attribute> attributes;
    for (std::size_t i = first; i < end; ++i) {
        if (lines[i].text.starts_with(' ') && !attributes.empty()) {
            attributes.back().whole += lines[i].whole;
        } else {
            attributes.push_back({AttributeName(lines[i].text), std::string(lines[i].whole)});
        }
    }
    std::erase_if(attributes, [](const Attribute& a) { return EndsWithIgnoringCase(a.name, "-Digest"); });
    bool only_name = std::all_of(attributes.begin(), attributes.end(),
                                 [](const Attribute& a) { return EqualsIgnoringCase(a.name, "Name"); });
    if (only_name) return {};
    std::string kept;
    for (const Attribute& attribute : attributes) kept += attribute.whole;
    return kept + std::string(terminator);
}

}  // namespace

std::optional<JarSignature> FindJarSignature(const Archive& archive) {
    JarSignature signature;
    const auto& entries = archive.Entries();
    std::vector<std::string> block_signers;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        std::string_view name = MetaInfFileName(entries[index].name);
        if (name.empty()) continue;
        if (EqualsIgnoringCase(entries[index].name, kManifestName)) {
            if (!signature.manifest) signature.manifest = index;
            continue;
        }
        if (EndsWithIgnoringCase(name, kSignatureFile)) {
            signature.files.push_back(index);
            signature.signers.emplace_back(name.substr(0, name.size() - kSignatureFile.size()));
            continue;
        }
        for (std::string_view block : kBlockFiles) {
            if (EndsWithIgnoringCase(name, block)) {
                signature.files.push_back(index);
                block_signers.emplace_back(name.substr(0, name.size() - block.size()));
            }
        }
    }
    if (signature.files.empty()) return std::nullopt;
    // A block without its signature file still names who signed.
    if (signature.signers.empty()) signature.signers = std::move(block_signers);
    return signature;
}

std::vector<std::uint8_t> ManifestWithoutDigests(std::span<const std::uint8_t> manifest) {
    std::string_view text(reinterpret_cast<const char*>(manifest.data()), manifest.size());
    std::vector<ManifestLine> lines = SplitLines(text);
    std::string out;
    std::size_t i = 0;
    // The main section, up to and with the first empty line, stays as it is.
    while (i < lines.size()) {
        out += lines[i].whole;
        if (lines[i++].text.empty()) break;
    }
    while (i < lines.size()) {
        if (lines[i].text.empty()) {  // empty lines between sections
            out += lines[i++].whole;
            continue;
        }
        std::size_t first = i;
        while (i < lines.size() && !lines[i].text.empty()) ++i;
        std::string_view terminator = i < lines.size() ? lines[i++].whole : std::string_view{};
        out += SectionWithoutDigests(lines, first, i - (terminator.empty() ? 0 : 1), terminator);
    }
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

bool RemoveJarSignature(const Archive& archive, const JarSignature& signature, ArchiveChanges& changes,
                        ArchiveError* error) {
    if (signature.manifest) {
        auto manifest = archive.Read(*signature.manifest, error);
        if (!manifest) return false;
        auto stripped = ManifestWithoutDigests(*manifest);
        if (stripped != *manifest) changes.contents[*signature.manifest] = std::move(stripped);
    }
    changes.removed.insert(signature.files.begin(), signature.files.end());
    return true;
}

}  // namespace vel
