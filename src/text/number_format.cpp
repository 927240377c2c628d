#include "text/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace vel {

namespace {

// The scratch text every number is formatted into: the longest, a double in scientific form, takes
// 24 characters.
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

namespace {

// The digits and the decimal exponent of a finite value that is not zero: value = d.ddd * 10^exponent.
struct Decimal {
    std::string_view digits;
    int exponent;
};

// Reads the scientific form of to_chars ("3.14e+00") into `scratch`'s own digits.
Decimal ReadScientific(Scratch& scratch, const char* end) {
    const char* e = std::find(static_cast<const char*>(scratch.data()), end, 'e');
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    // The digits without the point, in place: "3.14" becomes "314".
    char* write = scratch.data();
    for (const char* read = scratch.data(); read != e; ++read) {
        if (*read != '.') *write++ = *read;
    }
    std::size_t count = static_cast<std::size_t>(write - scratch.data());
    while (count > 1 && scratch[count - 1] == '0') --count;
    return {{scratch.data(), count}, exponent};
}

template <typename Real>
void AppendJavaReal(std::u16string& out, Real value) {
    if (std::isnan(value)) {
        out += u"NaN";
        return;
    }
    if (std::signbit(value)) out += u'-';
    value = std::fabs(value);
    if (std::isinf(value)) {
        out += u"Infinity";
        return;
    }
    if (value == 0) {
        out += u"0.0";
        return;
    }
    Scratch scratch;
    const char* end = std::to_chars(scratch.data(), scratch.data() + scratch.size(), value,
                                    std::chars_format::scientific).ptr;
    Decimal decimal = ReadScientific(scratch, end);
    if (decimal.digits.size() == 1) {
        // Java picks among the decimals of two digits that read back as the value the one nearest
        // to it: Float.MIN_VALUE is 1.4E-45, not 1.0E-45.
        end = std::to_chars(scratch.data(), scratch.data() + scratch.size(), value, std::chars_format::scientific, 1).ptr;
        decimal = ReadScientific(scratch, end);
    }
    const std::string_view digits = decimal.digits;
    const int exponent = decimal.exponent;
    if (exponent >= -3 && exponent < 7) {
        if (exponent < 0) {
            out += u"0.";
            out.append(static_cast<std::size_t>(-exponent - 1), u'0');
            AppendAscii(out, digits);
            return;
        }
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        AppendAscii(out, digits.substr(0, whole));
        if (digits.size() < whole) out.append(whole - digits.size(), u'0');
        out += u'.';
        if (digits.size() > whole) AppendAscii(out, digits.substr(whole));
        else out += u'0';
        return;
    }
    out += static_cast<char16_t>(digits[0]);
    out += u'.';
    if (digits.size() > 1) AppendAscii(out, digits.substr(1));
    else out += u'0';
    out += u'E';
    AppendDecimal(out, exponent);
}

}  // namespace

void AppendJavaFloat(std::u16string& out, float value) { AppendJavaReal(out, value); }
void AppendJavaDouble(std::u16string& out, double value) { AppendJavaReal(out, value); }

}  // namespace vel
