#pragma once
// The readable source of the opcode help texts and its parser.
//
// The source is UTF-8 text made of records:
//
//   # a comment line (anywhere)
//   [iconst_<i>]
//   Short: Push an int constant from -1 to 5
//   Stack: ... → ..., value
//   The full description: paragraphs of running text, wrapped freely. A blank line starts a
//   new paragraph.
//   - A line that starts with "- " starts a new line of its own (a list item).
//
// A record starts with its name in brackets; "Short:" and "Stack:" give the one-line texts and every
// other line up to the next record belongs to the full description. Lines of a paragraph are joined
// with single spaces; paragraphs are separated by an empty line and list items by a line break.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct HelpText {
    std::string name;
    std::string short_description;
    std::string operand_stack;
    std::string full_description;
};

// The records of `source` in their order, or none with a message in `error`: "line N: ..." when a
// record lacks a text, has one twice, repeats a record name, or text comes before the first record;
// "no records" when there is none.
std::optional<std::vector<HelpText>> ParseHelpSource(std::string_view source, std::string& error);

}  // namespace vel
