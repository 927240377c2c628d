// Lists the places of a class that use a constant pool entry, with the caption and the lines that
// the references list of the program shows.

#include <cstdint>
#include <cstdio>

#include "base/number_parse.h"
#include "commands.h"
#include "text/reference_path_text.h"
#include "text/references_search.h"
#include "tool_io.h"

namespace vel::classtool {

namespace {

// A constant pool index in decimal, 0 to 65535.
std::optional<std::uint16_t> ParseIndex(std::string_view text) {
    auto index = ParseUnsignedDecimal(text, 0xFFFF);
    if (!index) return std::nullopt;
    return static_cast<std::uint16_t>(*index);
}

}  // namespace

int RunRefs(const std::vector<std::string>& args) {
    auto index = args.size() == 2 ? ParseIndex(args[1]) : std::nullopt;
    if (!index) {
        std::fprintf(stderr, "usage: classtool refs FILE INDEX   (INDEX a decimal number from 0 to 65535)\n");
        return 2;
    }
    CLogDummy quiet;
    CClassFile klass(&quiet);
    if (!LoadClassFile(args[0], klass)) return 1;
    auto found = FindReferences(klass, *index);
    WriteUtf8Line(ReferencesCaption(found));
    if (!found) return 1;
    for (const ReferenceRow& row : ReferenceRows(klass, *found)) WriteUtf8Line(row.text);
    // A list that misses the code that could not be searched is not the whole answer.
    return found->unsearched.empty() ? 0 : 1;
}

}  // namespace vel::classtool
