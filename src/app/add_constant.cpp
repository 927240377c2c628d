#include "app/add_constant.h"

#include <memory>

namespace vel {

std::vector<const ConstantTagName*> AddableKinds() {
    std::vector<const ConstantTagName*> kinds;
    for (const ConstantTagName& name : kConstantTagNames) kinds.push_back(&name);
    return kinds;
}

namespace {

std::unique_ptr<cp_info> U16(CLogger* logger, std::uint8_t tag, std::uint16_t value) {
    return std::make_unique<CONSTANT_U16_info>(logger, tag, value);
}

std::unique_ptr<cp_info> Pair(CLogger* logger, std::uint8_t tag, std::uint16_t first, std::uint16_t second) {
    return std::make_unique<CONSTANT_U16U16_info>(logger, tag, first, second);
}

// The placeholder of `tag`, or none (`refused`) with the messages that name what the pool lacks.
std::unique_ptr<cp_info> Placeholder(const ConstantPool& pool, std::uint8_t tag, CLogger* logger,
                                     std::vector<std::u16string_view>& notes, bool& refused) {
    const std::uint16_t utf8 = FindTag(pool, kTagUtf8);
    auto needs_utf8 = [&] {
        if (utf8 == 0) {
            notes.push_back(kAddUtf8FirstMessage);
            refused = true;
        }
        return utf8 != 0;
    };
    // An entry that must name another kind the pool lacks stops too, after every missing kind has
    // been named: its editor could only offer "NULL", and a reference to slot 0 makes a class the
    // JVM refuses to load.
    auto first_or_note = [&](std::uint8_t needed, std::u16string_view message) {
        const std::uint16_t index = FindTag(pool, needed);
        if (index == 0) {
            notes.push_back(message);
            refused = true;
        }
        return index;
    };
    switch (tag) {
    case kTagUtf8: return std::make_unique<CONSTANT_Utf8_info>(std::u16string_view(), logger);
    case kTagInteger:
    case kTagFloat: return std::make_unique<CONSTANT_U32_info>(logger, tag, 0u);
    case kTagLong:
    case kTagDouble: return std::make_unique<CONSTANT_U32U32_info>(logger, tag, 0u, 0u);
    case kTagClass:
    case kTagString:
    case kTagMethodType:
    case kTagModule:
    case kTagPackage: return needs_utf8() ? U16(logger, tag, utf8) : nullptr;
    case kTagNameAndType: return needs_utf8() ? Pair(logger, tag, utf8, utf8) : nullptr;
    case kTagFieldref:
    case kTagMethodref:
    case kTagInterfaceMethodref: {
        const std::uint16_t klass = first_or_note(kTagClass, kAddClassFirstMessage);
        return Pair(logger, tag, klass, first_or_note(kTagNameAndType, kAddNameAndTypeFirstMessage));
    }
    case kTagMethodHandle: {
        // REF_invokeStatic of the first Methodref: the handle javac makes most.
        constexpr std::uint8_t kInvokeStatic = 6;
        return std::make_unique<CONSTANT_U8U16_info>(logger, tag, kInvokeStatic,
                                                     first_or_note(kTagMethodref, kAddMethodrefFirstMessage));
    }
    case kTagDynamic:
    case kTagInvokeDynamic: return Pair(logger, tag, 0, first_or_note(kTagNameAndType, kAddNameAndTypeFirstMessage));
    default: refused = true; return nullptr;
    }
}

}  // namespace

PlaceholderResult AppendPlaceholder(ConstantPool& pool, std::uint8_t tag, CLogger* logger) {
    PlaceholderResult result;
    bool refused = false;
    std::unique_ptr<cp_info> entry = Placeholder(pool, tag, logger, result.messages, refused);
    if (refused || !entry) return result;
    const std::size_t size_before = pool.size();
    // AppendConstant refuses, with nothing appended, what would pass the last slot.
    const std::uint16_t index = AppendConstant(pool, std::move(entry));
    if (index == 0) {
        result.messages = {kPoolFullMessage};
        return result;
    }
    result.appended = AppendedPlaceholder{index, size_before};
    return result;
}

}  // namespace vel
