#pragma once
// Java-style declarations from field and method descriptors: 'public static void
// main(java.lang.String[])' from the prefix 'public static', the descriptor
// '([Ljava/lang/String;)V' and the name "main".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

// The length pass, made before any text is built: how many characters the descriptor's types take
// at most, or none when it is no descriptor (empty, a character that is no type, an "L" without a
// later ";"). Descriptors are given as text or as the UTF-8 bytes of a Utf8 constant.
std::optional<std::size_t> DescriptorTextLength(std::u16string_view descriptor);
std::optional<std::size_t> DescriptorTextLength(std::string_view utf8_descriptor);

// prefix, a blank when the prefix is not empty, the type, a blank and the name; for a method
// descriptor the return type and name come first, then the parameters in parentheses separated by
// ", ". None when the descriptor fails the length pass.
std::optional<std::u16string> DemangleDescriptor(std::u16string_view prefix, std::u16string_view descriptor,
                                                 std::u16string_view name);

// A member as the member lists show it, so that overloads tell apart: the name, then the types of
// the descriptor with class names without their package. A method descriptor gives the parameter
// list ("abbreviate(String, int)"), any other " : " and the type ("MAX : int"). None when the
// descriptor fails the length pass.
std::optional<std::u16string> MemberSignatureText(std::u16string_view name, std::u16string_view descriptor);

namespace detail {

struct DeclarationLayout {
    std::size_t types_start;            // where the text after the prefix and its blank starts
    std::optional<std::size_t> split;   // the end of the parameter list, for a method descriptor
};

// Appends the prefix and the descriptor's types; none, with nothing appended, when the descriptor
// fails the length pass.
std::optional<DeclarationLayout> BeginDeclaration(std::u16string& out, std::u16string_view prefix,
                                                  std::u16string_view descriptor);
std::optional<DeclarationLayout> BeginDeclaration(std::u16string& out, std::u16string_view prefix,
                                                  std::string_view utf8_descriptor);
// Moves the return type and the name in front of the parameter list.
void EndDeclaration(std::u16string& out, const DeclarationLayout& layout);

}  // namespace detail

// DemangleDescriptor appended to `out`, with the name written by `append_name(out)` (so that a
// name made of several pieces needs no text of its own). False, with nothing appended, when the
// descriptor fails the length pass. `descriptor` is a std::u16string_view or the std::string_view of
// a Utf8 constant's bytes.
template <typename Descriptor, typename AppendName>
bool AppendDeclaration(std::u16string& out, std::u16string_view prefix, Descriptor descriptor, AppendName&& append_name) {
    auto layout = detail::BeginDeclaration(out, prefix, descriptor);
    if (!layout) return false;
    out += u' ';
    append_name(out);
    detail::EndDeclaration(out, *layout);
    return true;
}

}  // namespace vel
