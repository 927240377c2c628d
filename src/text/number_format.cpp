#include "text/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vel {

namespace {

// The scratch text every number is formatted into: "%.25g" needs at most 32 characters.
using Scratch = std::array<char, 64>;

}  // namespace

void AppendAscii(std::u16string& out, std::string_view ascii) {
    // Not append(first, last): from narrow characters it builds a temporary string.
    std::size_t start = out.size();
    out.resize(start + ascii.size());
    std::copy(ascii.begin(), ascii.end(), out.begin() + static_cast<std::ptrdiff_t>(start));
}

void AppendDecimal(std::u16string& out, std::int64_t value) {
    Scratch scratch;
    auto result = std::to_chars(scratch.data(), scratch.data() + scratch.size(), value);
    AppendAscii(out, {scratch.data(), result.ptr});
}

void AppendPaddedDecimal(std::u16string& out, std::uint64_t value, int digits) {
    Scratch scratch;
    auto result = std::to_chars(scratch.data(), scratch.data() + scratch.size(), value);
    std::ptrdiff_t length = result.ptr - scratch.data();
    if (length < digits) out.append(static_cast<std::size_t>(std::min(digits, 20) - length), u'0');
    AppendAscii(out, {scratch.data(), result.ptr});
}

void AppendHex(std::u16string& out, std::uint64_t value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    Scratch scratch;
    digits = std::min(digits, 16);
    int count = 0;
    do {
        scratch[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0 || count < digits);
    while (count > 0) out.push_back(static_cast<char16_t>(scratch[--count]));
}

void AppendGeneral25(std::u16string& out, double value) {
    Scratch scratch;
    auto result = std::to_chars(scratch.data(), scratch.data() + scratch.size(), value, std::chars_format::general, 25);
    AppendAscii(out, {scratch.data(), result.ptr});
}

}  // namespace vel
