#pragma once
// The lines that show one attribute's properties: the properties list of the member pages and the
// attribute view of the list window. The format follows the attribute's kind, found from its name.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/attribute_info.h"
#include "model/code_attribute.h"

namespace vel {

// Receives the lines one by one. A line is a view of a buffer that the next line reuses: a
// receiver that keeps it copies it.
using AddLine = std::function<void(std::u16string_view line)>;

// Longer lines are cut to this many characters.
inline constexpr std::size_t kAttributeLineLimit = 4095;

// Adds the attribute's lines. Nothing is added when its name index does not name a Utf8 entry; a
// body of another class than its kind needs gives the one line
// "#ERROR# Attribute name or type mismatch".
void AttributeText(const attribute_info& attribute, const ConstantPool& pool, const AddLine& add_line);

// Appends the entry text (without kind) of the constant at `index`: "NULL" for index 0, "##ERROR##"
// when there is no text. The attribute lines show indexes this way.
void AppendEntryLine(std::u16string& out, const ConstantPool& pool, std::uint16_t index);

// The same lines, as texts.
std::vector<std::u16string> AttributeLines(const attribute_info& attribute, const ConstantPool& pool);

// The line of a Code attribute's text that shows the instruction at `offset`, or the one whose bytes
// hold it; none when the offset lies past the code.
std::optional<std::size_t> CodeLineAt(const CAttrCode& code, std::size_t offset);

}  // namespace vel
