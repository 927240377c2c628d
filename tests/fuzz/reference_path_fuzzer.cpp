// The references search and its path rendering. With the first byte odd, the rest is a class file
// whose every constant is searched and every path rendered; with it even, the rest is a path text
// rendered against a small fixed class.

#include <cstdint>
#include <span>
#include <string>

#include "model/attribute_types.h"
#include "model/class_file.h"
#include "text/reference_path_text.h"
#include "text/references_search.h"

namespace {

std::unique_ptr<vel::CClassFile> FixedClass() {
    // 1 Utf8 "T", 2 Class #1, 3 Utf8 "f", 4 Utf8 "I", 5 Utf8 "Code"; one field, one method with code
    const std::uint8_t bytes[] = {
        0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 52, 0, 6,
        1, 0, 1, 'T', 7, 0, 1, 1, 0, 1, 'f', 1, 0, 1, 'I', 1, 0, 4, 'C', 'o', 'd', 'e',
        0, 0x21, 0, 2, 0, 2, 0, 0,
        0, 1, 0, 0, 0, 3, 0, 4, 0, 0,
        0, 1, 0, 0, 0, 3, 0, 4, 0, 1, 0, 5, 0, 0, 0, 14, 0, 1, 0, 1, 0, 0, 0, 2, 0x10, 2, 0, 0, 0, 0,
        0, 0,
    };
    auto klass = std::make_unique<vel::CClassFile>(nullptr);
    klass->LoadFromBytes(bytes, u"T.class");
    return klass;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] & 1) {
        vel::CClassFile klass(nullptr);
        if (!klass.LoadFromBytes(rest, u"fuzz.class")) return 0;
        std::size_t limit = std::min<std::size_t>(klass.Pool().size(), 64);
        for (std::size_t index = 0; index < limit; ++index) {
            auto found = vel::FindReferences(klass, static_cast<std::uint16_t>(index));
            vel::ReferencesCaption(found);
            if (found) vel::ReferenceRows(klass, *found);
        }
        return 0;
    }
    static const auto klass = FixedClass();
    std::u16string path(rest.begin(), rest.end());
    vel::RenderReferencePath(*klass, path, u"prefix ");
    return 0;
}
