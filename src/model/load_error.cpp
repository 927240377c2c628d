/*
 * Turns a failure into a LoadError and a LoadError into English text. CheckMagic packs the first
 * bytes of a wrong file into the error's value and their count into its index; LoadErrorReason
 * later unpacks the same pair to print the bytes and name the likely file type, so the file itself
 * is no longer needed. LoadErrorOf converts failed reads, carrying the errno or the byte count in
 * value. Packing and unpacking must agree on byte order and count.
 */
#include "model/load_error.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "base/file_io.h"

namespace vel {

namespace {

std::string SystemText(std::uint64_t error_number) {
    return std::generic_category().message(static_cast<int>(error_number));
}

// Starts with a space, so callers append it directly to a word.
std::string At(std::uint64_t offset) { return " at offset " + std::to_string(offset); }

constexpr std::uint8_t kMagic[] = {0xCA, 0xFE, 0xBA, 0xBE};

// The first `count` bytes of `value` (big-endian) as hex pairs: "50 4B 03 04".
std::string HexBytes(std::uint64_t value, std::uint32_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Byte i lies count - 1 - i bytes above the lowest one: for 0x504B0304 and count 4, i = 0
        // shifts by 24 and gives 50, and i = 3 shifts by 0 and gives 04.
        auto byte = static_cast<unsigned>(value >> (8 * (count - 1 - i))) & 0xFF;
        if (!text.empty()) text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

bool StartsWith(std::uint64_t value, std::uint32_t count, std::string_view signature) {
    // Fewer bytes than the signature has cannot match, and the test also keeps count - 1 - i below
    // from wrapping under zero.
    if (count < signature.size()) return false;
    for (std::size_t i = 0; i < signature.size(); ++i) {
        // The cast matters for signature bytes from 0x80 up, such as 0x8B, which are negative
        // where char is signed and would then never compare equal.
        if (((value >> (8 * (count - 1 - i))) & 0xFF) != static_cast<unsigned char>(signature[i])) return false;
    }
    return true;
}

// Printable ASCII and white space only.
bool LooksLikeText(std::uint64_t value, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        auto byte = static_cast<unsigned>(value >> (8 * i)) & 0xFF;
        if (byte < 0x09 || (byte > 0x0D && byte < 0x20) || byte >= 0x7F) return false;
    }
    return true;
}

// What a file that is no class file looks like by its first bytes, as the end of a sentence.
std::string FileKind(std::uint64_t value, std::uint32_t count) {
    if (StartsWith(value, count, "PK\x03\x04") || StartsWith(value, count, "PK\x05\x06")) {
        return ": it is a zip archive, as a .jar file is. Open it as a jar archive, not as a class "
               "(or take the classes out of it and open one of them).";
    }
    if (StartsWith(value, count, "\x1F\x8B")) return ": it is a gzip archive.";
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7F escape.
    if (StartsWith(value, count, "\x7F" "ELF")) return ": it is a program or library (ELF).";
    if (StartsWith(value, count, "\x89PNG")) return ": it is a PNG image.";
    if (StartsWith(value, count, "%PDF")) return ": it is a PDF document.";
    // Tested after the signatures, since %PDF is itself printable and would be taken for text
    // here.
    if (LooksLikeText(value, count)) return ": it looks like text (Java source?), not compiled code.";
    return ".";
}

}  // namespace

std::optional<LoadError> CheckMagic(std::span<const std::uint8_t> bytes) {
    // The minimum is taken in size_t, before narrowing, so a huge size cannot wrap to a small
    // count.
    std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 4));
    // With count 0 both ranges are empty and compare equal, so an empty file yields no error here.
    if (std::equal(bytes.begin(), bytes.begin() + count, kMagic)) return std::nullopt;
    std::uint64_t value = 0;
    // The first byte ends up highest: 50 4B 03 04 gives value 0x504B0304 with index 4, while a
    // file of just 1F 8B gives 0x1F8B with index 2.
    for (std::uint32_t i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return LoadError{LoadErrorKind::kBadMagic, 0, value, count};
}

LoadError LoadErrorOf(const FileReadFailure& failure) {
    auto error_number = static_cast<std::uint64_t>(failure.error_number);
    switch (failure.kind) {
        case FileReadFailure::kNoPath: return {LoadErrorKind::kNoFileName};
        case FileReadFailure::kCannotOpen: return {LoadErrorKind::kCannotOpen, 0, error_number};
        case FileReadFailure::kOutOfMemory: return {LoadErrorKind::kOutOfMemory, 0, failure.size};
        // Handled by the return after the switch, which also gives a result for a kind outside the
        // enum.
        case FileReadFailure::kCannotRead: break;
    }
    return {LoadErrorKind::kCannotRead, 0, error_number};
}

std::string LoadErrorReason(const LoadError& e) {
    using K = LoadErrorKind;
    std::string value = std::to_string(e.value);
    std::string index = std::to_string(e.index);
    // There is no default label, so a compiler can warn when a new kind has no text. What value
    // and index mean changes with the kind, so each case must use them as the enum describes.
    switch (e.kind) {
        case K::kNoFileName:
            return "No file name was given.";
        case K::kBadMagic:
            return "This is not a class file: it does not start with the magic number CAFEBABE but with " +
                   HexBytes(e.value, e.index) + FileKind(e.value, e.index);
        case K::kCannotOpen:
            return "The file cannot be opened: " + SystemText(e.value) + ".";
        case K::kCannotRead:
            // Zero is no errno here: ReadWholeFile sets it when read reports the end of the file
            // before the expected size.
            if (e.value == 0) return "The file cannot be read: it became shorter while it was read.";
            return "The file cannot be read: " + SystemText(e.value) + ".";
        case K::kOutOfMemory:
            return "Not enough memory: " + value + " bytes were needed.";
        case K::kTruncated:
            return "The file ends too early: the item" + At(e.offset) + " runs past its end.";
        case K::kZeroConstantPoolCount:
            return "constant_pool_count is 0.";
        case K::kUnknownConstantTag:
            return "Unknown constant tag " + value + " at constant pool index " + index + At(e.offset) + ".";
        case K::kInvalidInterfaceIndex:
            return "The interface" + At(e.offset) + " names constant pool index " + value +
                   ", which holds no entry (the pool has " + index + " slots).";
        case K::kInvalidInterfaceType:
            return "The interface" + At(e.offset) + " names a constant of tag " + value + ", not a Class.";
        case K::kInvalidInterfaceName:
            return "The interface" + At(e.offset) + " names a Class whose name index " + value +
                   " is not a Utf8 constant.";
        case K::kBadAttributeLength:
            return "The attribute" + At(e.offset) + " declares " + value + " bytes, but only " + index +
                   " remain in the file.";
        case K::kInvalidAttributeName:
            return "The attribute" + At(e.offset) + " has name index " + value + ", which is not a Utf8 constant.";
        case K::kUnknownVerificationType:
            return "Unknown verification type tag " + value + At(e.offset) + ".";
        case K::kCodeNestedTooDeep:
            return "Code attributes are nested more than " + value + " deep" + At(e.offset) + ".";
    }
    return "The file cannot be loaded.";
}

// Only a count of 1 takes the singular; 0 and 12 both give "bytes follow".
std::string TrailingBytesNote(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte follows" : " bytes follow") +
           " the end of the class. They are not part of it, the JVM refuses the file with them, and saving "
           "leaves them out.";
}

}  // namespace vel
