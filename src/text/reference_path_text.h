#pragma once
// Readable lines for the paths of the references search, as the references list shows them:
// "m:0002:a:0000:Code:bc:00000005;" reads 'Method: main, attribute: Code, bytecode@00000005'.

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

// The caption of the references list: "References (N)" with the number of places, or
// "References (error)" when the search failed.
std::u16string ReferencesCaption(const std::optional<ReferencePaths>& paths);

}  // namespace vel
