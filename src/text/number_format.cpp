#include "text/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vel {

namespace {

// The scratch text every number is formatted into: "%.25g" needs at most 32 characters.
using Scratch = std::array<char, 64>;

}  // namespace

void AppendAscii(std::u16string& out, std::string_view ascii) { AppendWidened(out, ascii); }

bool AppendWidened(std::u16string& out, std::string_view bytes) {
    // Not append(first, last): from narrow characters it builds a temporary string.
    std::size_t start = out.size();
    out.resize(start + bytes.size());
    char16_t* wide = out.data() + start;
    unsigned char all_bits = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto byte = static_cast<unsigned char>(bytes[i]);
        all_bits |= byte;
        wide[i] = byte;
    }
    return all_bits < 0x80;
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
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::size_t count = 1;
    for (std::uint64_t rest = value >> 4; rest != 0; rest >>= 4) ++count;
    count = std::max(count, static_cast<std::size_t>(std::clamp(digits, 0, 16)));
    // Filled from the last digit back, in place.
    out.resize(out.size() + count);
    for (auto digit = out.end(); count > 0; --count, value >>= 4) *--digit = kDigits[value & 0xF];
}

void AppendGeneral25(std::u16string& out, double value) {
    Scratch scratch;
    auto result = std::to_chars(scratch.data(), scratch.data() + scratch.size(), value, std::chars_format::general, 25);
    AppendAscii(out, {scratch.data(), result.ptr});
}

}  // namespace vel
