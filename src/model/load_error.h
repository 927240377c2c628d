#pragma once
// Why a class file could not be loaded: what went wrong, where in the file, and the values found.
// Loading keeps logging its messages; this is the same failure as a value that callers can show.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vel {

enum class LoadErrorKind : std::uint8_t {
    kNoFileName,              // no path was given
    kBadMagic,                // value: the first bytes, big-endian; index: how many (1 to 4)
    kCannotOpen,              // value: errno
    kCannotRead,              // value: errno, 0 when the file ended before its size was read
    kOutOfMemory,             // value: the number of bytes asked for
    kTruncated,               // offset: the item that runs past the end of the file
    kZeroConstantPoolCount,   // constant_pool_count is 0
    kUnknownConstantTag,      // offset: the entry; value: the tag; index: its constant pool index
    kInvalidInterfaceIndex,   // offset: the interface; value: the index it holds; index: the pool size
    kInvalidInterfaceType,    // offset: the interface; value: the tag of the entry it points to
    kInvalidInterfaceName,    // offset: the interface; value: the Class entry's name index
    kBadAttributeLength,      // offset: the attribute; value: attribute_length; index: bytes left after it
    kInvalidAttributeName,    // offset: the attribute; value: its name index
    kUnknownVerificationType, // offset: the verification type; value: its tag
    kCodeNestedTooDeep,       // offset: the innermost Code body; value: the deepest nesting allowed
};

struct LoadError {
    LoadErrorKind kind = LoadErrorKind::kTruncated;
    // Bytes from the start of the file. While reading, an object's failure counts from the start
    // of the bytes it was given, and each reader above it adds where those bytes began.
    std::uint64_t offset = 0;
    std::uint64_t value = 0;
    std::uint32_t index = 0;

    LoadError ShiftedBy(std::size_t base) const {
        LoadError shifted = *this;
        shifted.offset += base;
        return shifted;
    }

    friend bool operator==(const LoadError&, const LoadError&) = default;
};

struct FileReadFailure;

// The failure of a file that does not start with the magic number CAFEBABE; none when it does,
// or when it is a class file cut short within its magic number (a truncated file, not another kind).
std::optional<LoadError> CheckMagic(std::span<const std::uint8_t> bytes);

// The load error of a class file whose bytes could not be read.
LoadError LoadErrorOf(const FileReadFailure& failure);

// The reason as one line of English (UTF-8, no line feed), for example "The file ends too early:
// the item at offset 26 runs past its end."
std::string LoadErrorReason(const LoadError& error);

// The note on bytes after the end of a loaded class, one line (UTF-8, no line feed): "12 bytes
// follow the end of the class. They are not part of it, the JVM refuses the file with them, and
// saving leaves them out."
std::string TrailingBytesNote(std::uint64_t count);

}  // namespace vel
