#pragma once
// Packer for the aPLib compression format: the counterpart of the program's bounded unpacker,
// used to build the opcode reference data file.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vel {

// The packed stream of `data`, or none for empty data (the format always starts with one byte).
std::optional<std::vector<std::uint8_t>> AplibPack(std::span<const std::uint8_t> data);

}  // namespace vel
