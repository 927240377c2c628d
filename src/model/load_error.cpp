#include "model/load_error.h"

#include <system_error>

#include "base/file_io.h"

namespace vel {

namespace {

std::string SystemText(std::uint64_t error_number) {
    return std::generic_category().message(static_cast<int>(error_number));
}

std::string At(std::uint64_t offset) { return " at offset " + std::to_string(offset); }

}  // namespace

LoadError LoadErrorOf(const FileReadFailure& failure) {
    auto error_number = static_cast<std::uint64_t>(failure.error_number);
    switch (failure.kind) {
        case FileReadFailure::kNoPath: return {LoadErrorKind::kNoFileName};
        case FileReadFailure::kCannotOpen: return {LoadErrorKind::kCannotOpen, 0, error_number};
        case FileReadFailure::kOutOfMemory: return {LoadErrorKind::kOutOfMemory, 0, failure.size};
        case FileReadFailure::kCannotRead: break;
    }
    return {LoadErrorKind::kCannotRead, 0, error_number};
}

std::string LoadErrorReason(const LoadError& e) {
    using K = LoadErrorKind;
    std::string value = std::to_string(e.value);
    std::string index = std::to_string(e.index);
    switch (e.kind) {
        case K::kNoFileName:
            return "No file name was given.";
        case K::kCannotOpen:
            return "The file cannot be opened: " + SystemText(e.value) + ".";
        case K::kCannotRead:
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

}  // namespace vel
