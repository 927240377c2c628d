#pragma once
// Readable lines for the paths of the references search, as the references list shows them:
// "m:0002:a:0000:Code:bc:00000005;" reads 'Method: main, attribute: Code, bytecode@00000005'; and
// where a path leads in the window.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/class_file.h"
#include "text/references_search.h"

namespace vel {

// `prefix` followed by the path's pieces, separated by ", ". Member names are looked up in the
// class. None when a position is not hexadecimal, a member position is beyond the member count, a
// member's name has no text, or the path ends before its ";". A piece the renderer does not know
// ends the line with the rest of the path in brackets, as it stands.
std::optional<std::u16string> RenderReferencePath(const CClassFile& klass, std::u16string_view path,
                                                  std::u16string_view prefix = {});

// The row that the references list shows for a path: its rendered line, or the path itself when it
// cannot be rendered.
std::u16string ReferenceRowText(const CClassFile& klass, std::u16string_view path);

// The start of the row of a code that could not be searched.
inline constexpr std::u16string_view kNotSearchedPrefix = u"Not searched (cannot be decoded from here): ";

// A row of the references list and the path of the place it shows.
struct ReferenceRow {
    std::u16string text;
    std::u16string path;
};

// The rows of the references list: one per place (ReferenceRowText), then one per code that could
// not be searched: kNotSearchedPrefix and the line of the first instruction that could not be
// decoded, which names the member whose code it is.
std::vector<ReferenceRow> ReferenceRows(const CClassFile& klass, const References& found);

// Where a place lies in the window: the page that shows it and what to select there.
struct ReferencePlace {
    enum class Page { kOverview, kConstantPool, kFields, kMethods };
    Page page = Page::kOverview;
    std::optional<std::uint16_t> constant;   // the entry, on the Constant Pool page
    std::optional<std::size_t> interface;    // the interface position, on the Overview page
    std::u16string header_field;             // "this_class" or "super_class", on the Overview page
    std::optional<std::size_t> member;       // the field or method position
    // The member's attribute position, or the class's on the Overview page.
    std::optional<std::size_t> attribute;
    // The offset of the instruction, when the place is in the bytecode of that attribute (a Code
    // attribute) itself rather than in an attribute inside it.
    std::optional<std::uint32_t> code_offset;
};

// The place a path of the references search names: the constant pool entry ("c:"), the class
// header ("g:", with the interface position of "g:interfaces:"), a class attribute ("a:"), or a
// field or method ("f:", "m:") with the attribute it leads into and the bytecode offset of its Code
// attribute. Member and attribute positions are not checked against the class. None for a path that
// names none of these.
std::optional<ReferencePlace> ReferencePlaceOf(std::u16string_view path);

// The caption of the references list: "References (N)" with the number of places, with ", M not
// searched" added when M codes could not be searched to their end; "References (error)" when the
// search failed.
std::u16string ReferencesCaption(const std::optional<References>& found);

}  // namespace vel
