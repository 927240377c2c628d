/*
 * Reads and writes class file attributes: a six-byte header with a name index and a length, then a
 * body whose class is picked by the name's kind. The reading constructor does this for one
 * attribute, and ReadAttributeList runs it for a counted list. AttributeFromKind makes a new
 * attribute by encoding one and passing it through the same constructor. Names are looked up in
 * the constant pool, so the pool must hold them before attributes are read.
 */
#include "model/attribute_info.h"

#include <algorithm>
#include <array>

#include "model/attribute_types.h"
#include "model/constant_pool.h"

namespace vel {

namespace {

template <typename Body>
std::unique_ptr<CDynamicStruct> ReadBody(std::span<const std::uint8_t> bytes, const ConstantPool* pool,
                                         CLogger* logger) {
    // Picks the constructor at compile time: CAttrTable bodies take the pool, while CAttrU16 and
    // CAttrU16U16 do not. The branch not chosen is not instantiated, so a body class needs only
    // one of the two.
    if constexpr (std::is_constructible_v<Body, std::span<const std::uint8_t>, const ConstantPool*, CLogger*>) {
        return std::make_unique<Body>(bytes, pool, logger);
    } else {
        return std::make_unique<Body>(bytes, logger);
    }
}

}  // namespace

attribute_info::attribute_info(std::span<const std::uint8_t> bytes, const ConstantPool* pool, CLogger* logger)
    : CDynamicStructWithCP(logger, pool) {
    // attribute_name_index (u2), attribute_length (u4), then the body
    ByteReader reader(bytes);
    name_index_ = reader.U2();
    std::uint32_t length = reader.U4();
    if (!reader.ok()) {
        SetTruncated(reader);
        return;
    }
    // Needed although the parsed bodies are not given the length: the default case below cuts
    // exactly that many bytes out of the rest.
    if (!reader.Has(length)) {
        SetReadError({LoadErrorKind::kBadAttributeLength, 0, length, static_cast<std::uint32_t>(reader.remaining())});
        return;
    }
    const CONSTANT_Utf8_info* name = pool ? Utf8At(*pool, name_index_) : nullptr;
    if (!name) {
        SetReadError({LoadErrorKind::kInvalidAttributeName, 0, name_index_});
        return;
    }
    // The body may read all remaining input; its own Size(), not the declared length, decides how
    // far the list reader moves on.
    std::span<const std::uint8_t> rest = reader.Rest();
    std::unique_ptr<CDynamicStruct> body;
    switch (KindOfName(name)) {
        case kAttrConstantValue:
        case kAttrSourceFile:
        case kAttrSignature:
            body = ReadBody<CAttrU16>(rest, pool, logger);
            break;
        case kAttrCode:
            body = ReadBody<CAttrCode>(rest, pool, logger);
            break;
        case kAttrExceptions:
            body = ReadBody<CAttrExceptions>(rest, pool, logger);
            break;
        case kAttrInnerClasses:
            body = ReadBody<CAttrInnerClasses>(rest, pool, logger);
            break;
        case kAttrLineNumberTable:
            body = ReadBody<CAttrLineNumberTable>(rest, pool, logger);
            break;
        case kAttrLocalVariableTable:
            body = ReadBody<CAttrLocalVariableTable>(rest, pool, logger);
            break;
        case kAttrStackMap:
            body = ReadBody<CAttrStackMap>(rest, pool, logger);
            break;
        case kAttrSynthetic:
        case kAttrDeprecated:
            body = std::make_unique<CAttrUnknown>(logger, std::span<const std::uint8_t>{});
            break;
        case kAttrEnclosingMethod:
            body = ReadBody<CAttrU16U16>(rest, pool, logger);
            break;
        default:
            Log(kLogFailure, "Unsupported attribute: %s\n", reinterpret_cast<const char*>(name->Bytes().data()));
            body = std::make_unique<CAttrUnknown>(logger, rest.first(length));
            break;
    }
    if (body->error()) {
        // The body starts after the name index and the length.
        const LoadError* reason = body->ReadError();
        // A body may be in error without a recorded reason; then truncation at the start of the
        // body is reported.
        SetReadError(reason ? reason->ShiftedBy(6) : LoadError{LoadErrorKind::kTruncated, 6});
        return;
    }
    // Set only when the body was read, so after a failure body_ stays null and Size() gives
    // kInvalidSize.
    body_ = std::move(body);
}

attribute_info::attribute_info(CLogger* logger, const ConstantPool* pool, std::uint16_t name_index,
                               std::unique_ptr<CDynamicStruct> body)
    : CDynamicStructWithCP(logger, pool), name_index_(name_index), body_(std::move(body)) {}

std::uint32_t attribute_info::Size() const {
    if (!body_) return kInvalidSize;
    std::uint32_t body = body_->Size();
    // Tested before adding, so that the sum can neither wrap nor come out as kInvalidSize itself.
    // A two-byte body gives 8.
    return body >= kInvalidSize - 6 ? kInvalidSize : body + 6;
}

bool attribute_info::Write(std::span<std::uint8_t> out) const {
    // The body's size is its own tree walk: found once here, not for every field that needs it.
    std::uint32_t size = Size();
    return WriteFixed(out, size, [&](ByteWriter& w) {
        w.U2(name_index_);
        // The length comes from the body as it is now, not from the length once read, so an edited
        // body gets a matching header.
        w.U4(size - 6);
        if (size > 6) WriteObject(w, *body_);
    });
}

ReadFailure ReadAttributeList(AttributeList& list, std::span<const std::uint8_t> bytes, std::size_t& position,
                              const ConstantPool* pool, CLogger* logger) {
    // The position is compared first, as the unsigned subtraction would wrap for one past the end.
    if (position > bytes.size() || bytes.size() - position < 2) return LoadError{LoadErrorKind::kTruncated, position};
    return ReadCountedList(list, bytes, position, logger, [&](std::span<const std::uint8_t> at) {
        return std::make_unique<attribute_info>(at, pool, logger);
    });
}

std::unique_ptr<attribute_info> AttributeFromKind(int kind, ConstantPool& pool, CLogger* logger) {
    if (kind < 0 || kind >= kAttributeKindCount || !kAttributeKinds[kind].default_length) return nullptr;
    std::uint16_t name_index = FindOrAddUtf8(pool, kAttributeKinds[kind].wide_name, logger);
    if (name_index == 0) return nullptr;
    // An encoded attribute with a zero-filled body of the kind's default length, read back by the
    // factory, so that a created attribute is exactly what reading one would give.
    std::array<std::uint8_t, 22> encoded{};
    // The header takes 6 of the 22 bytes and leaves 16 for the body; a longer default length would
    // fail the constructor's length check and give null. The whole array is passed on, so zeros
    // may follow a shorter body, which the constructor accepts.
    ByteWriter header(encoded);
    header.U2(name_index);
    header.U4(*kAttributeKinds[kind].default_length);
    auto attribute = std::make_unique<attribute_info>(encoded, &pool, logger);
    if (attribute->error()) return nullptr;
    return attribute;
}

bool HasAttributeOfKind(const AttributeList& list, const ConstantPool& pool, AttributeKind kind) {
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& a) { return KindOfNameIndex(pool, a->NameIndex()) == kind; });
}

// Removes every match, not just the first. The pool is not changed, so the name's entry stays in
// it.
void RemoveAttributesOfKind(AttributeList& list, const ConstantPool& pool, AttributeKind kind) {
    std::erase_if(list, [&](const auto& a) { return KindOfNameIndex(pool, a->NameIndex()) == kind; });
}

}  // namespace vel
