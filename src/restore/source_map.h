#pragma once
// Keeping a class's own line numbers when the restoration replaces them with lines of the listing:
// a JSR-45 source map (SMAP) in the class's SourceDebugExtension. Its default stratum stays "Java",
// what the new LineNumberTable says (the listing); a second stratum, "Orig", maps each listing line
// to the line of the original source file on which the same instruction stands. A debugger that
// chooses the stratum (JDI's setDefaultStratum) shows the original source again.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/attribute_types.h"

namespace vel {

inline constexpr std::string_view kOriginalStratum = "Orig";
// The most bytes a SourceDebugExtension is given: the virtual machine keeps it as one string of a
// 16-bit length.
inline constexpr std::size_t kMaxSourceMapSize = 0xFFFF;

// A method's line numbers as its Code attribute has them (every LineNumberTable of it, in
// start_pc order).
class OriginalLines {
public:
    explicit OriginalLines(const CAttrCode& code);
    bool empty() const { return entries_.empty(); }
    // The line of the instruction at `pc`: that of the last entry that starts at or before it.
    std::optional<std::uint32_t> At(std::size_t pc) const;

private:
    std::vector<std::pair<std::uint16_t, std::uint16_t>> entries_;  // start_pc, line
};

// Listing lines first..last stand for the line `original` of the original source.
struct SourceMapRange {
    std::uint32_t original;
    std::uint32_t first;
    std::uint32_t last;
};

// Collects, listing line by listing line, the original line of the instruction written there, and
// gives the SMAP text.
class SourceMapBuilder {
public:
    // Listing lines come in rising order. A new method starts a new range.
    void Add(std::uint32_t listing_line, std::uint32_t original_line);
    void EndMethod() { open_ = false; }
    bool empty() const { return ranges_.empty(); }

    // "SMAP", the listing's name, "Java", then the "Orig" stratum with `original_file`.
    std::string Text(std::string_view listing_name, std::string_view original_file) const;

private:
    std::vector<SourceMapRange> ranges_;
    bool open_ = false;
};

// A source map that this program wrote before (its "Orig" stratum alone): the original file's name
// and the original line of each listing line. None for any other text.
struct EarlierSourceMap {
    std::string original_file;
    std::vector<SourceMapRange> ranges;  // in rising order of listing lines
    std::optional<std::uint32_t> OriginalOf(std::uint32_t listing_line) const;
};
std::optional<EarlierSourceMap> ParseEarlierSourceMap(std::string_view text);

}  // namespace vel
