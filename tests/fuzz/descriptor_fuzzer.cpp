// Declarations from descriptors: the input is split into a prefix, a descriptor and a name.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text_convert.h"
#include "text/descriptor_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::u16string text = vel::Utf8ToUtf16(input);
    std::size_t first = text.find(u'\n');
    std::size_t second = first == std::u16string::npos ? first : text.find(u'\n', first + 1);
    std::u16string_view all(text);
    std::u16string_view prefix = first == std::u16string::npos ? std::u16string_view() : all.substr(0, first);
    std::u16string_view descriptor = first == std::u16string::npos ? all : all.substr(first + 1, second - first - 1);
    std::u16string_view name = second == std::u16string::npos ? std::u16string_view(u"m") : all.substr(second + 1);
    auto declaration = vel::DemangleDescriptor(prefix, descriptor, name);
    auto length = vel::DescriptorTextLength(descriptor);
    // The length pass and the text agree on which descriptors are valid.
    if (declaration.has_value() != length.has_value()) std::abort();
    auto from_bytes = vel::DescriptorTextLength(std::string_view(input));
    (void)from_bytes;
    return 0;
}
