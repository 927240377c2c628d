/*
 * Holds INI text as a list of sections with their raw lines, and splits a line into key and value
 * only when a lookup or a rewrite needs it. The list always starts with a section without a header
 * for the lines before the first one, so it is never empty. Parse fills the list, Value and
 * RewriteSection search it through FindSection, and Serialize joins it again.
 */
#include "app/ini_file.h"

#include <algorithm>

#include "base/plain_text.h"

namespace vel {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    // Only ASCII letters are folded; other bytes, such as those of UTF-8 sequences, must match
    // exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The name of a section header line, or none when the line is no header.
std::optional<std::string_view> HeaderName(std::string_view line) {
    line = TrimBlanks(line);
    if (!line.starts_with('[')) return std::nullopt;
    // Text after the bracket is allowed: "[ Main ] ; note" gives the name "Main", while the stored
    // header keeps the whole line.
    auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return TrimBlanks(line.substr(1, close - 1));
}

// Both views point into the line that was split, so they must not outlive it.
struct KeyValue {
    std::string_view key;
    std::string_view value;
};

// A "key = value" line; comments (";") and lines without "=" are none.
std::optional<KeyValue> SplitKeyValue(std::string_view line) {
    std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == ';') return std::nullopt;
    // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c".
    auto equals = trimmed.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyValue{TrimBlanks(trimmed.substr(0, equals)), TrimBlanks(trimmed.substr(equals + 1))};
}

std::string_view Unquote(std::string_view value) {
    // The length check keeps a lone quote from serving as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool FitsOneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

// The value as written, quoted when reading it back would otherwise cut blanks or quotes off it.
std::string QuoteIfNeeded(const std::string& value) {
    // A value that already has quotes around it gets a second pair; Unquote removes just the outer
    // one, so the inner pair survives and needs no escaping.
    bool needs_quotes = TrimBlanks(value).size() != value.size() || Unquote(value).size() != value.size();
    return needs_quotes ? '"' + value + '"' : value;
}

}  // namespace

IniFile IniFile::Parse(std::string_view text) {
    // A mark left in place would hide a "[" at the start of the first line. It is not stored, so
    // Serialize does not write it.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    IniFile file;
    for (std::string_view line : SplitLines(text)) {
        if (auto name = HeaderName(line)) {
            file.sections_.push_back(Section{std::string(line), std::string(*name), {}});
        } else {
            file.sections_.back().lines.emplace_back(line);
        }
    }
    return file;
}

std::string IniFile::Serialize() const {
    std::string text;
    for (const Section& section : sections_) {
        if (section.header) text += *section.header + '\n';
        for (const std::string& line : section.lines) text += line + '\n';
    }
    return text;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
    auto found = std::find_if(sections_.begin(), sections_.end(),
                              [&](const Section& s) { return s.header && SameName(s.name, name); });
    return found == sections_.end() ? nullptr : &*found;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
    return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(name));
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (!found) return std::nullopt;
    for (const std::string& line : found->lines) {
        auto pair = SplitKeyValue(line);
        // A key with nothing after "=" gives an empty string, not none.
        if (pair && SameName(pair->key, key)) return std::string(Unquote(pair->value));
    }
    return std::nullopt;
}

bool IniFile::RewriteSection(std::string_view section, const std::vector<Entry>& entries) {
    std::vector<std::string> lines;
    for (const auto& [key, value] : entries) {
        // A key containing "=" would be split at the wrong place when read back. These checks run
        // before the sections are touched, so a refusal changes nothing.
        if (key.empty() || !FitsOneLine(key) || key.find('=') != std::string::npos) return false;
        // Nothing is written for this key, but it still counts as listed below, which is what
        // deletes its old lines.
        if (!value) continue;
        if (!FitsOneLine(*value)) return false;
        lines.push_back(key + '=' + QuoteIfNeeded(*value));
    }
    Section* target = FindSection(section);
    if (!target) {
        // A new section is set off from the text before it by one blank line.
        Section& last = sections_.back();
        // False only for an empty leading section, so a new file does not begin with a blank line.
        bool has_text = last.header || !last.lines.empty();
        if (has_text && (last.lines.empty() || !TrimBlanks(last.lines.back()).empty())) last.lines.emplace_back();
        sections_.push_back(Section{'[' + std::string(section) + ']', std::string(section), {}});
        // Taken after the append, which may move the sections and leave `last` dangling.
        target = &sections_.back();
    }
    auto is_listed = [&](const std::string& line) {
        auto pair = SplitKeyValue(line);
        // A commented-out key such as ";size=3" is no pair, so it stays even when "size" is
        // rewritten.
        return pair && std::any_of(entries.begin(), entries.end(),
                                   [&](const Entry& entry) { return SameName(entry.first, pair->key); });
    };
    for (const std::string& line : target->lines) {
        if (!is_listed(line)) lines.push_back(line);
    }
    target->lines = std::move(lines);
    return true;
}

}  // namespace vel
