/*
 * Builds constant pool entries from class-file bytes, and Utf8 entries also from text or raw
 * string bytes. CreateConstantPoolEntry looks the tag up in the name table, picks the class that
 * matches the tag's encoding and lets Build turn a failed read into null. A Utf8 entry keeps a
 * terminating zero in memory, so its string length is one less than its buffer size; reading,
 * writing and sizing all depend on that.
 */
#include "model/constant_pool_entry.h"

#include <algorithm>
#include <cstring>

#include "base/modified_utf8.h"

namespace vel {

// A tag missing here is rejected before the switch in CreateConstantPoolEntry is reached, so a new
// tag needs both a row here and a case there.
const std::array<ConstantTagName, 17> kConstantTagNames = {{
    {kTagUtf8, "CONSTANT_Utf8_info", u"CONSTANT_Utf8"},
    {kTagInteger, "CONSTANT_Integer_info", u"CONSTANT_Integer"},
    {kTagFloat, "CONSTANT_Float_info", u"CONSTANT_Float"},
    {kTagLong, "CONSTANT_Long_info", u"CONSTANT_Long"},
    {kTagDouble, "CONSTANT_Double_info", u"CONSTANT_Double"},
    {kTagClass, "CONSTANT_Class_info", u"CONSTANT_Class"},
    {kTagString, "CONSTANT_String_info", u"CONSTANT_String"},
    {kTagFieldref, "CONSTANT_Fieldref_info", u"CONSTANT_Fieldref"},
    {kTagMethodref, "CONSTANT_Methodref_info", u"CONSTANT_Methodref"},
    {kTagInterfaceMethodref, "CONSTANT_InterfaceMethodref_info", u"CONSTANT_InterfaceMethodref"},
    {kTagNameAndType, "CONSTANT_NameAndType_info", u"CONSTANT_NameAndType"},
    {kTagMethodHandle, "CONSTANT_MethodHandle_info", u"CONSTANT_MethodHandle"},
    {kTagMethodType, "CONSTANT_MethodType_info", u"CONSTANT_MethodType"},
    {kTagDynamic, "CONSTANT_Dynamic_info", u"CONSTANT_Dynamic"},
    {kTagInvokeDynamic, "CONSTANT_InvokeDynamic_info", u"CONSTANT_InvokeDynamic"},
    {kTagModule, "CONSTANT_Module_info", u"CONSTANT_Module"},
    {kTagPackage, "CONSTANT_Package_info", u"CONSTANT_Package"},
}};

const ConstantTagName* FindConstantTagName(std::uint8_t tag) {
    auto it = std::find_if(kConstantTagNames.begin(), kConstantTagNames.end(),
                           [tag](const ConstantTagName& n) { return n.tag == tag; });
    return it == kConstantTagNames.end() ? nullptr : &*it;
}

CONSTANT_Utf8_info::CONSTANT_Utf8_info(std::span<const std::uint8_t> bytes, CLogger* logger)
    : cp_info(logger, bytes.empty() ? 0 : bytes[0]) {
    // tag (u1), length (u2), then `length` bytes
    ByteReader reader(bytes, 1);
    std::uint16_t length = reader.U2();
    auto string = reader.Take(length);
    // Nothing is stored until this check has passed, so a failed entry keeps an empty buffer
    // without even the terminating zero. For the input 01 00 02 48 69 the length is 2, the buffer
    // becomes 48 69 00, and Size() gives 3 + 2 = 5, exactly the bytes consumed.
    if (bytes.size() <= 2 || !reader.ok()) {
        SetError();
        return;
    }
    bytes_.reserve(length + 1u);
    bytes_.assign(string.begin(), string.end());
    bytes_.push_back(0);
    Log(kLogTrace, "%.*s\n", static_cast<int>(length), reinterpret_cast<const char*>(bytes_.data()));
}

CONSTANT_Utf8_info::CONSTANT_Utf8_info(std::u16string_view text, CLogger* logger) : cp_info(logger, kTagUtf8) {
    const std::string encoded = Utf16ToModifiedUtf8(text);
    // The limit applies to encoded bytes, not to code units. A unit can take three bytes, so
    // 21,845 such units just fit (65,535 bytes) and one more fails.
    if (encoded.size() > kMaxUtf8Bytes) {
        SetError();
        return;
    }
    bytes_.assign(encoded.begin(), encoded.end());
    bytes_.push_back(0);
}

// Takes the logger first, unlike the reading constructor, which takes the same two types in the
// other order and would treat the first string byte as a tag.
CONSTANT_Utf8_info::CONSTANT_Utf8_info(CLogger* logger, std::span<const std::uint8_t> string_bytes)
    : cp_info(logger, kTagUtf8) {
    if (string_bytes.size() > kMaxUtf8Bytes) {
        SetError();
        return;
    }
    bytes_.reserve(string_bytes.size() + 1);
    bytes_.assign(string_bytes.begin(), string_bytes.end());
    bytes_.push_back(0);
}

bool CONSTANT_Utf8_info::Write(std::span<std::uint8_t> out) const {
    // A string longer than its u16 length field can hold cannot be written.
    std::size_t length = String().size();
    // Checked again here because callers can replace the string through Bytes() after
    // construction. An empty buffer is what a failed constructor leaves behind.
    if (bytes_.empty() || length > kMaxUtf8Bytes) return false;
    return WriteFixed(out, Size(), [&](ByteWriter& w) {
        w.U1(tag());
        w.U2(static_cast<std::uint16_t>(length));
        w.Bytes({bytes_.data(), length});
    });
}

std::string_view CONSTANT_Utf8_info::ZeroTerminated() const {
    std::string_view all = String();
    // Without a zero, find gives npos and min picks the full size. For the bytes 61 00 62 it picks
    // 1, which leaves "a".
    return all.substr(0, std::min(all.size(), all.find('\0')));
}

std::u16string CONSTANT_Utf8_info::Text() const { return ModifiedUtf8ToUtf16(String()); }

namespace {

// Folds the error flag into a null result, so callers of the factory have a single failure to test
// for.
template <typename Entry>
std::unique_ptr<cp_info> Build(std::span<const std::uint8_t> bytes, CLogger* logger) {
    auto entry = std::make_unique<Entry>(bytes, logger);
    if (entry->error()) return nullptr;
    return entry;
}

}  // namespace

std::unique_ptr<cp_info> CreateConstantPoolEntry(std::span<const std::uint8_t> bytes, CLogger* logger) {
    if (bytes.empty()) return nullptr;
    std::uint8_t tag = bytes[0];
    const ConstantTagName* name = FindConstantTagName(tag);
    // The length of an entry follows from its tag, so an unknown tag leaves no way to tell where
    // the next entry starts.
    if (!name) {
        if (logger) logger->Log(kLogTrace, "unknown const pool (%02X)\n", tag);
        return nullptr;
    }
    if (logger) logger->Log(kLogTrace, "%s\n", name->structure_name);
    switch (tag) {
        case kTagUtf8:
            return Build<CONSTANT_Utf8_info>(bytes, logger);
        case kTagInteger:
        // A Float is kept as its raw 32 bits and never converted, so every bit pattern is written
        // back unchanged.
        case kTagFloat:
            return Build<CONSTANT_U32_info>(bytes, logger);
        case kTagLong:
        // The high half comes first: 05 00 00 00 01 00 00 00 02 gives First() 1 and Second() 2,
        // the Long 4,294,967,298.
        case kTagDouble:
            return Build<CONSTANT_U32U32_info>(bytes, logger);
        case kTagClass:
        case kTagString:
        case kTagMethodType:
        case kTagModule:
        case kTagPackage:
            return Build<CONSTANT_U16_info>(bytes, logger);
        case kTagFieldref:
        case kTagMethodref:
        case kTagInterfaceMethodref:
        case kTagNameAndType:
        case kTagDynamic:
        case kTagInvokeDynamic:
            return Build<CONSTANT_U16U16_info>(bytes, logger);
        // Its kind is a single byte, so the entry takes 4 bytes; the u16 pair above would take 5
        // and swallow the next entry's tag.
        case kTagMethodHandle:
            return Build<CONSTANT_U8U16_info>(bytes, logger);
        default:
            // Every named tag has its case above; a tag read with the wrong length would shift the
            // rest of the pool.
            return nullptr;
    }
}

}  // namespace vel
