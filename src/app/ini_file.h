#pragma once
// A small INI file model that keeps everything it does not manage: comments, blank lines, other
// sections and unknown keys pass through byte for byte, so a file a person edited by hand stays as
// it was apart from the keys the program writes. Section and key names match without regard to
// ASCII letter case, as private profile files always have; the first of two equal names wins.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

class IniFile {
public:
    // Reads INI text (UTF-8, LF or CR LF line ends, an optional byte order mark). Never fails: a
    // line that is neither a section header nor a key is kept as it stands.
    static IniFile Parse(std::string_view text);

    // The whole file, every line ended with LF.
    std::string Serialize() const;

    // The value of the first `key` in the first section named `section`: surrounding blanks are
    // cut and one pair of matching quotes around the value is removed. None when the key is absent.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // One key of a rewritten section: a value to write, or none to delete the key.
    using Entry = std::pair<std::string, std::optional<std::string>>;

    // Rewrites the first section named `section` (appending it when there is none): the entries
    // with a value come first, in the given order, followed by the section's other lines in their
    // old order; every old line of a listed key is dropped. Fails, changing nothing, when a key or
    // value cannot stand on one INI line.
    bool RewriteSection(std::string_view section, const std::vector<Entry>& entries);

private:
    struct Section {
        std::optional<std::string> header;  // the header line as read; none for the lines before any header
        std::string name;
        std::vector<std::string> lines;
    };

    Section* FindSection(std::string_view name);
    const Section* FindSection(std::string_view name) const;

    std::vector<Section> sections_ = std::vector<Section>(1);  // starts with the lines before any header
};

}  // namespace vel
