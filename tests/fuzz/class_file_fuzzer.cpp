// Class-file bytes: load, write back, load what was written, and render every text of the class.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "model/class_file.h"
#include "text/class_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vel::CClassFile klass(nullptr);
    if (!klass.LoadFromBytes(std::span(data, size), u"fuzz.class")) return 0;
    std::size_t characters = 0;
    vel::DumpClassText(klass, [&](std::u16string_view line) { characters += line.size(); });
    auto written = klass.Serialize();
    // What loads can always be written, and reads back to the same bytes.
    if (!written) std::abort();
    vel::CClassFile again(nullptr);
    if (!again.LoadFromBytes(*written, u"again") || again.Serialize() != written) std::abort();
    return 0;
}
