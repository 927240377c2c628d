/*
 * Carries original line numbers across a restoration as SMAP text. OriginalLines answers which
 * original line an instruction had, SourceMapBuilder folds pairs of listing line and original line
 * into ranges and prints them, and ParseEarlierSourceMap reads such text back for lookups by
 * listing line. The parser accepts just the layout that Text writes, so a change to one needs the
 * same change in the other.
 */
#include "restore/source_map.h"

#include <algorithm>
#include <charconv>

#include "model/attribute_info.h"

namespace vel {

OriginalLines::OriginalLines(const CAttrCode& code) {
    // A Code attribute may carry its line numbers in several tables: together they are the table.
    for (const auto& attribute : code.Attributes()) {
        if (attribute->Kind() != kAttrLineNumberTable) continue;
        const auto* table = attribute->BodyAs<CAttrLineNumberTable>();
        if (!table) continue;
        for (const auto& entry : table->items()) entries_.emplace_back(entry->StartPc(), entry->LineNumber());
    }
    // Stable, so that entries with the same start_pc keep their table order and At answers with
    // the last of them.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::optional<std::uint32_t> OriginalLines::At(std::size_t pc) const {
    auto after = std::upper_bound(entries_.begin(), entries_.end(), pc,
                                  [](std::size_t value, const auto& entry) { return value < entry.first; });
    if (after == entries_.begin()) return std::nullopt;
    return std::prev(after)->second;
}

void SourceMapBuilder::Add(std::uint32_t listing_line, std::uint32_t original_line) {
    // The lines between two instructions of one method that stand for the same original line hold
    // no instruction (rule lines), so one range covers them all.
    if (open_ && ranges_.back().original == original_line) {
        ranges_.back().last = listing_line;
        return;
    }
    ranges_.push_back({original_line, listing_line, listing_line});
    open_ = true;
}

std::string SourceMapBuilder::Text(std::string_view listing_name, std::string_view original_file) const {
    std::string text = "SMAP\n";
    text.append(listing_name).append("\nJava\n*S ").append(kOriginalStratum).append("\n*F\n1 ");
    text.append(original_file).append("\n*L\n");
    bool first = true;
    for (const SourceMapRange& range : ranges_) {
        // InputLine[#FileId]:OutputStartLine[,OutputLineIncrement]: one original line stands for
        // `count` listing lines.
        text += std::to_string(range.original);
        if (first) text += "#1";
        first = false;
        text += ":" + std::to_string(range.first);
        if (range.last > range.first) text += "," + std::to_string(range.last - range.first + 1);
        text += "\n";
    }
    text += "*E\n";
    return text;
}

namespace {

std::optional<std::uint32_t> Number(std::string_view text) {
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits that fit 32 bits: "12x", "-3" and an empty text all give none.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Splits off the text up to the next line feed.
std::optional<std::string_view> NextLine(std::string_view& text) {
    auto end = text.find('\n');
    // A last line without its line feed is not accepted, and the text is then left as it was.
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return line;
}

// "S[#1]:L[,N]" as SourceMapBuilder writes it.
std::optional<SourceMapRange> ParseRange(std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view input = line.substr(0, colon), output = line.substr(colon + 1);
    if (input.ends_with("#1")) input.remove_suffix(2);
    auto comma = output.find(',');
    auto original = Number(input);
    auto first = Number(output.substr(0, comma));
    auto count = comma == std::string_view::npos ? std::optional<std::uint32_t>(1) : Number(output.substr(comma + 1));
    if (!original || !first || !count || *count == 0) return std::nullopt;
    return SourceMapRange{*original, *first, *first + *count - 1};
}

}  // namespace

std::optional<EarlierSourceMap> ParseEarlierSourceMap(std::string_view text) {
    // The empty entry stands for the listing's name, where any text is accepted.
    const std::string_view expected_start[] = {"SMAP", "", "Java", "*S Orig", "*F"};
    for (std::string_view expected : expected_start) {
        auto line = NextLine(text);
        if (!line || (!expected.empty() && *line != expected)) return std::nullopt;
    }
    auto file = NextLine(text);
    if (!file || !file->starts_with("1 ") || NextLine(text) != std::optional<std::string_view>("*L")) return std::nullopt;
    EarlierSourceMap map;
    map.original_file = std::string(file->substr(2));
    while (auto line = NextLine(text)) {
        // The end mark must also end the text, so a map with a further section after it is
        // refused.
        if (*line == "*E") return text.empty() ? std::optional(map) : std::nullopt;
        auto range = ParseRange(*line);
        // Ranges must rise without overlapping, since OriginalOf searches them by halves.
        if (!range || (!map.ranges.empty() && range->first <= map.ranges.back().last)) return std::nullopt;
        map.ranges.push_back(*range);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> EarlierSourceMap::OriginalOf(std::uint32_t listing_line) const {
    auto after = std::upper_bound(ranges.begin(), ranges.end(), listing_line,
                                  [](std::uint32_t line, const SourceMapRange& range) { return line < range.first; });
    if (after == ranges.begin() || listing_line > std::prev(after)->last) return std::nullopt;
    return std::prev(after)->original;
}

}  // namespace vel
