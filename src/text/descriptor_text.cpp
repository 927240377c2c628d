#include "text/descriptor_text.h"

#include <algorithm>
#include <span>
#include <type_traits>

#include "text/utf8_text.h"

namespace vel {

namespace {

// The word of a base type; empty for a character that is no base type.
std::u16string_view BaseTypeWord(char32_t c) {
    switch (c) {
        case U'B': return u"byte";
        case U'C': return u"char";
        case U'D': return u"double";
        case U'F': return u"float";
        case U'I': return u"int";
        case U'J': return u"long";
        case U'S': return u"short";
        case U'V': return u"void";
        case U'Z': return u"boolean";
        default: return {};
    }
}

template <typename Char>
char32_t At(std::basic_string_view<Char> descriptor, std::size_t i) {
    return static_cast<std::make_unsigned_t<Char>>(descriptor[i]);
}

// The position of the ";" that ends the class name after the "L" at `l`; npos when there is none.
template <typename Char>
std::size_t ClassNameEnd(std::basic_string_view<Char> descriptor, std::size_t l) {
    return descriptor.find(static_cast<Char>(';'), l + 1);
}

template <typename Char>
std::optional<std::size_t> TypesLength(std::basic_string_view<Char> descriptor) {
    if (descriptor.empty()) return std::nullopt;
    std::size_t length = 0;
    for (std::size_t i = 0; i < descriptor.size(); ++i) {
        char32_t c = At(descriptor, i);
        if (c == U'(' || c == U')') {
            length += 1;
        } else if (c == U'[') {
            length += 2;  // "[]"
        } else if (c == U'L') {
            std::size_t end = ClassNameEnd(descriptor, i);
            if (end == std::basic_string_view<Char>::npos) return std::nullopt;
            length += end - i - 1 + 2;  // the name and a parameter separator
            i = end;
        } else if (auto word = BaseTypeWord(c); !word.empty()) {
            length += word.size() + 2;  // the word and a parameter separator
        } else {
            return std::nullopt;
        }
    }
    return length;
}

void AppendClassName(std::u16string& out, std::u16string_view name) { out.append(name); }
void AppendClassName(std::u16string& out, std::string_view utf8_name) { AppendUtf8Bytes(out, utf8_name); }

// How class names are written: with their package ("java.lang.String") or without ("String").
enum class ClassNames { kQualified, kSimple };

// Appends the types of a descriptor that passed the length pass; gives where the parameter list
// ended, if there was one. Inside the parameter list every type is followed by ", "; the separator
// after the last parameter is taken back at ")".
template <typename Char>
std::optional<std::size_t> AppendTypes(std::u16string& out, std::basic_string_view<Char> descriptor,
                                       ClassNames names = ClassNames::kQualified) {
    std::size_t array_depth = 0;
    bool in_parameters = false;
    bool ends_with_separator = false;
    std::optional<std::size_t> split;
    auto end_type = [&] {
        for (; array_depth > 0; --array_depth) out += u"[]";
        ends_with_separator = in_parameters;
        if (in_parameters) out += u", ";
    };
    for (std::size_t i = 0; i < descriptor.size(); ++i) {
        char32_t c = At(descriptor, i);
        if (c == U'(') {
            out += u'(';
            in_parameters = true;
            ends_with_separator = false;
        } else if (c == U')') {
            if (ends_with_separator) out.resize(out.size() - 2);
            out += u')';
            in_parameters = false;
            ends_with_separator = false;
            split = out.size();
        } else if (c == U'[') {
            ++array_depth;
        } else if (c == U'L') {
            std::size_t end = ClassNameEnd(descriptor, i);
            std::size_t name_start = out.size();
            auto name = descriptor.substr(i + 1, end - i - 1);
            // Without a "/" rfind gives npos, and npos + 1 is 0: the name stays whole.
            if (names == ClassNames::kSimple) name.remove_prefix(name.rfind(static_cast<Char>('/')) + 1);
            AppendClassName(out, name);
            SlashesToDots(std::span<char16_t>(out).subspan(name_start));
            i = end;
            end_type();
        } else {
            out += BaseTypeWord(c);
            end_type();
        }
    }
    return split;
}

template <typename Char>
std::optional<detail::DeclarationLayout> Begin(std::u16string& out, std::u16string_view prefix,
                                               std::basic_string_view<Char> descriptor) {
    auto types_length = TypesLength(descriptor);
    if (!types_length) return std::nullopt;
    // room for the prefix, its blank, the types, the blank and a name of a few dozen characters
    out.reserve(out.size() + prefix.size() + *types_length + 12);
    out += prefix;
    if (!prefix.empty()) out += u' ';
    detail::DeclarationLayout layout{out.size(), std::nullopt};
    layout.split = AppendTypes(out, descriptor);
    return layout;
}

}  // namespace

std::optional<std::size_t> DescriptorTextLength(std::u16string_view descriptor) { return TypesLength(descriptor); }
std::optional<std::size_t> DescriptorTextLength(std::string_view utf8_descriptor) {
    return TypesLength(utf8_descriptor);
}

namespace detail {

std::optional<DeclarationLayout> BeginDeclaration(std::u16string& out, std::u16string_view prefix,
                                                  std::u16string_view descriptor) {
    return Begin(out, prefix, descriptor);
}

std::optional<DeclarationLayout> BeginDeclaration(std::u16string& out, std::u16string_view prefix,
                                                  std::string_view utf8_descriptor) {
    return Begin(out, prefix, utf8_descriptor);
}

void EndDeclaration(std::u16string& out, const DeclarationLayout& layout) {
    if (!layout.split) return;
    std::rotate(out.begin() + static_cast<std::ptrdiff_t>(layout.types_start),
                out.begin() + static_cast<std::ptrdiff_t>(*layout.split), out.end());
}

}  // namespace detail

std::optional<std::u16string> MemberSignatureText(std::u16string_view name, std::u16string_view descriptor) {
    auto types_length = TypesLength(descriptor);
    if (!types_length) return std::nullopt;
    std::u16string text;
    text.reserve(name.size() + 3 + *types_length);
    text += name;
    if (descriptor.front() != u'(') text += u" : ";
    // A method's return type follows its parameter list: it is cut off.
    if (auto split = AppendTypes(text, descriptor, ClassNames::kSimple)) text.resize(*split);
    return text;
}

std::optional<std::u16string> DemangleDescriptor(std::u16string_view prefix, std::u16string_view descriptor,
                                                 std::u16string_view name) {
    std::u16string text;
    if (!AppendDeclaration(text, prefix, descriptor, [&](std::u16string& out) { out += name; })) return std::nullopt;
    return text;
}

}  // namespace vel
