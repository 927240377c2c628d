#pragma once
// Bytes typed as hexadecimal text: what the patch editor shows, accepts and turns into bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// The bytes of the hexadecimal digits in `text`, every other character skipped: the digits pair up
// in order, the first one of a pair in the high half; an odd last digit is a byte of its own
// ("ABC" gives AB 0C). None when the text holds no digit.
std::optional<std::vector<std::uint8_t>> HexTextToBytes(std::u16string_view text);

// "%02X" of each byte, separated by single blanks ("B6 00 05").
std::u16string BytesToHexText(std::span<const std::uint8_t> bytes);

// The same text cut into lines of `per_line` bytes (a line feed instead of the blank between them),
// so that an editor shows a long instruction as short lines.
std::u16string BytesToHexLines(std::span<const std::uint8_t> bytes, std::size_t per_line);

// Whether a typed character may enter the hex edit: a hexadecimal digit or the blank.
bool IsHexInputCharacter(char16_t c);

// A typed character as the edit shows it: letters in upper case.
char16_t HexInputCharacter(char16_t c);

// Pasted text as the edit takes it: every "0x" or "0X" prefix dropped (the digits after it are
// kept, zeros included: "0xB6 0x00" gives "B6 00"), then only the characters that may be typed,
// letters in upper case.
std::u16string PastedHexText(std::u16string_view text);

}  // namespace vel
