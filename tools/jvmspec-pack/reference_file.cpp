/*
 * Turns help records into length-prefixed bytes, then packs those bytes behind a header holding
 * their unpacked size. Serializing comes first, since the header and the packer both need its
 * complete output.
 */
#include "jvmspec-pack/reference_file.h"

#include <limits>

#include "jvmspec-pack/aplib_pack.h"

namespace vel {

bool AppendHelpField(std::vector<std::uint8_t>& out, std::string_view text) {
    // Checked before the first push so that a refusal leaves out unchanged. A text of 300 bytes
    // gets the length bytes 44 and 1.
    if (text.size() > std::numeric_limits<std::uint16_t>::max()) return false;
    out.push_back(static_cast<std::uint8_t>(text.size()));
    out.push_back(static_cast<std::uint8_t>(text.size() >> 8));
    out.insert(out.end(), text.begin(), text.end());
    return true;
}

std::optional<std::vector<std::uint8_t>> SerializeHelpTexts(const std::vector<HelpText>& records, std::string& error) {
    std::vector<std::uint8_t> out;
    for (const HelpText& record : records) {
        // Only this order tells the fields apart, as no tags or record count are written.
        for (const std::string* text :
             {&record.name, &record.short_description, &record.operand_stack, &record.full_description}) {
            if (!AppendHelpField(out, *text)) {
                error = "a text of record " + record.name + " is longer than 65535 bytes";
                return std::nullopt;
            }
        }
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> BuildReferenceFile(std::span<const std::uint8_t> unpacked) {
    if (unpacked.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    auto packed = AplibPack(unpacked);
    // Empty input ends here, as the packer has no stream for it.
    if (!packed) return std::nullopt;
    std::vector<std::uint8_t> file;
    file.reserve(4 + packed->size());
    for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<std::uint8_t>(unpacked.size() >> shift));
    file.insert(file.end(), packed->begin(), packed->end());
    return file;
}

}  // namespace vel
