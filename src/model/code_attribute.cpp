#include "model/code_attribute.h"

#include "model/counted_list.h"

namespace vel {

namespace {

// Code attributes read inside the attribute lists of Code attributes on this thread right now.
thread_local int code_nesting = 0;

struct NestingGuard {
    NestingGuard() { ++code_nesting; }
    ~NestingGuard() { --code_nesting; }
};

}  // namespace

CAttrCode::CAttrCode(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger)
    : CDynamicStructWithCP(logger, pool) {
    // A Code attribute may hold Code attributes, which are read recursively: a crafted file of
    // thousands of nested ones would exhaust the stack. No compiler nests them at all.
    NestingGuard nesting;
    if (code_nesting > kMaxCodeNesting) {
        Log(kLogFailure, "Code attributes nested more than %d deep.\n", kMaxCodeNesting);
        SetReadError({LoadErrorKind::kCodeNestedTooDeep, 0, kMaxCodeNesting});
        return;
    }
    // max_stack (u2), max_locals (u2), code_length (u4), code, exception table, attributes
    ByteReader reader(bytes);
    if (!reader.Has(10)) {
        SetTruncated(reader);
        return;
    }
    max_stack_ = reader.U2();
    max_locals_ = reader.U2();
    std::uint32_t code_length = reader.U4();
    auto code = reader.Take(code_length);
    if (!reader.ok() || !reader.Has(2)) {
        SetTruncated(reader);
        return;
    }
    code_.assign(code.begin(), code.end());
    std::size_t position = reader.position();
    auto failure = ReadCountedList(exceptions_, bytes, position, logger, [&](std::span<const std::uint8_t> at) {
        return std::make_unique<exception_entry>(at, pool, logger);
    });
    if (!failure) failure = ReadAttributeList(attributes_, bytes, position, pool, logger);
    if (failure) SetReadError(*failure);
}

std::uint32_t CAttrCode::Size() const {
    if (error()) return kInvalidSize;
    std::uint32_t exceptions = CountedListSize(exceptions_);
    std::uint32_t attributes = CountedListSize(attributes_);
    if (exceptions == kInvalidSize || attributes == kInvalidSize) return kInvalidSize;
    std::uint64_t total = 8ull + code_.size() + exceptions + attributes;
    return total >= kInvalidSize ? kInvalidSize : static_cast<std::uint32_t>(total);
}

bool CAttrCode::Write(std::span<std::uint8_t> out) const {
    return WriteFixed(out, Size(), [&](ByteWriter& w) {
        w.U2(max_stack_);
        w.U2(max_locals_);
        w.U4(static_cast<std::uint32_t>(code_.size()));
        w.Bytes(code_);
        WriteCountedList(w, exceptions_);
        WriteCountedList(w, attributes_);
    });
}

}  // namespace vel
