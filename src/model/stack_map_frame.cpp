/*
 * Parses, measures and writes one stack map frame. The reading constructor walks the bytes with a
 * single running position: the fixed head, the locals, the stack count, then the stack items, each
 * built by CreateVerificationType and advancing the position by its own size. The first failure is
 * recorded on the frame and ends the walk, after which Size reports kInvalidSize. Write puts the
 * parts out in the order they were read.
 */
#include "model/stack_map_frame.h"

#include "model/counted_list.h"

namespace vel {

// Indexed by tag, so the order is fixed. The array's length also serves as the limit for a known
// tag, here and in ReadTypes.
const std::array<const char*, 9> kVerificationTypeNames = {
    "Top_variable_info",  "Integer_variable_info",           "Float_variable_info",
    "Double_variable_info", "Long_variable_info",            "Null_variable_info",
    "UninitializedThis_variable_info", "Object_variable_info", "Uninitialized_variable_info",
};

std::unique_ptr<VerificationType> CreateVerificationType(std::span<const std::uint8_t> bytes, CLogger* logger,
                                                         const ConstantPool* pool) {
    if (bytes.empty()) return nullptr;
    std::uint8_t tag = bytes[0];
    if (tag >= kVerificationTypeNames.size()) {
        if (logger) logger->Log(kLogTrace, "unknown verification type (%02X)\n", tag);
        return nullptr;
    }
    if (logger) logger->Log(kLogTrace, "%s\n", kVerificationTypeNames[tag]);
    std::unique_ptr<VerificationType> type;
    // Tags 0 to 6 stand alone in one byte; the remaining two, 7 and 8, carry a u2 and take three.
    if (tag < kVerificationObject) {
        type = std::make_unique<VerificationType>(bytes, pool, logger);
    } else {
        type = std::make_unique<VerificationTypeWithIndex>(bytes, pool, logger);
    }
    if (type->error()) return nullptr;
    return type;
}

stack_map_frame_cldc::stack_map_frame_cldc(std::span<const std::uint8_t> bytes, const ConstantPool* pool,
                                           CLogger* logger)
    : CDynamicStructWithCP(logger, pool) {
    ByteReader reader(bytes);
    offset_ = reader.U2();
    std::uint16_t local_count = reader.U2();
    if (!reader.ok()) {
        SetTruncated(reader);
        return;
    }
    // The offset and the local count fill bytes 0 to 3. With two locals of tags 1 and 7 the
    // position then goes from 4 to 5 to 8, where the stack count is read.
    std::size_t position = 4;
    if (!ReadTypes(locals_, local_count, bytes, position)) return;
    ByteReader stack_reader(bytes, position);
    std::uint16_t stack_count = stack_reader.U2();
    if (!stack_reader.ok()) {
        SetTruncated(stack_reader);
        return;
    }
    position += 2;
    // The result can be dropped because ReadTypes records the error itself and nothing follows.
    ReadTypes(stack_, stack_count, bytes, position);
}

bool stack_map_frame_cldc::ReadTypes(Types& types, std::uint16_t count, std::span<const std::uint8_t> bytes,
                                     std::size_t& position) {
    types.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        auto type = position < bytes.size() ? CreateVerificationType(bytes.subspan(position), logger(), pool()) : nullptr;
        if (!type || type->Size() > bytes.size() - position) {
            // The factory fails only on an unknown tag or input that ends inside the type.
            bool unknown = position < bytes.size() && bytes[position] >= kVerificationTypeNames.size();
            if (unknown) SetReadError({LoadErrorKind::kUnknownVerificationType, position, bytes[position]});
            else SetReadError({LoadErrorKind::kTruncated, position});
            return false;
        }
        position += type->Size();
        types.push_back(std::move(type));
    }
    return true;
}

std::uint32_t stack_map_frame_cldc::Size() const {
    if (error()) return kInvalidSize;
    std::uint32_t locals = CountedListSize(locals_);
    std::uint32_t stack = CountedListSize(stack_);
    if (locals == kInvalidSize || stack == kInvalidSize) return kInvalidSize;
    // The 2 is the offset field; the list sizes cover their own counts. The sum is made in 64 bits
    // so that an oversized total is seen instead of wrapping to a small number.
    std::uint64_t total = 2ull + locals + stack;
    return total >= kInvalidSize ? kInvalidSize : static_cast<std::uint32_t>(total);
}

bool stack_map_frame_cldc::Write(std::span<std::uint8_t> out) const {
    return WriteFixed(out, Size(), [&](ByteWriter& w) {
        w.U2(offset_);
        WriteCountedList(w, locals_);
        WriteCountedList(w, stack_);
    });
}

}  // namespace vel
