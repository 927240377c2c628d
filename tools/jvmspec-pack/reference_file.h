#pragma once
// Writing the opcode reference data file: the records as the program reads them, packed.
//
// File layout: the unpacked size as 4 bytes little-endian, then the packed records. Unpacked, each
// record is four fields (name, short description, operand stack, full description), each a 16-bit
// little-endian length followed by that many bytes of text, back to back.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jvmspec-pack/help_source.h"

namespace vel {

// Appends one field; false (nothing appended) when the text is longer than 65,535 bytes.
bool AppendHelpField(std::vector<std::uint8_t>& out, std::string_view text);

// The unpacked records, or none with the name of the offending record in `error` when a text is
// too long for its length field.
std::optional<std::vector<std::uint8_t>> SerializeHelpTexts(const std::vector<HelpText>& records, std::string& error);

// The file for the given unpacked data; none when the data is empty or does not fit the size field.
std::optional<std::vector<std::uint8_t>> BuildReferenceFile(std::span<const std::uint8_t> unpacked);

}  // namespace vel
