/*
 * Builds a ClassSummary in two ways that accept and reject by the same steps: SummaryOf goes
 * through the loaded model, ReadClassSummary through raw bytes. The byte route must read in file
 * order, so it first collects names from the constant pool with ReadPoolNames and resolves
 * this_class, super_class and the interfaces afterwards. Either route gives up with nullopt at the
 * first name that cannot be resolved, so a caller does not see a half-filled summary.
 */
#include "verify/class_summary.h"

#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "model/constant_pool_entry.h"

namespace vel {
namespace {

constexpr std::uint32_t kClassMagic = 0xCAFEBABE;
constexpr std::uint16_t kAccInterface = 0x0200;

// An index past the pool, a slot that holds no entry and an entry of another kind all end as
// nullopt, so callers can pass indexes straight from the class file.
std::optional<std::string> ClassNameOf(const ConstantPool& pool, std::uint16_t index) {
    const cp_info* entry = index < pool.size() ? pool[index].get() : nullptr;
    if (!entry || entry->tag() != kTagClass) return std::nullopt;
    const CONSTANT_Utf8_info* name = Utf8OfFirstValue(entry, pool);
    if (!name) return std::nullopt;
    return std::string(name->String());
}

// What the summary needs of a constant pool: the name index of each Class entry and the bytes of
// each Utf8 entry, by slot.
struct PoolNames {
    // 0 marks a slot that is not a Class entry; slot 0 of a constant pool is never a valid name,
    // so the value is free for this.
    std::vector<std::uint16_t> class_name_index;
    // The spans do not own their bytes, so a PoolNames must not outlive the class file it was read
    // from. A null data pointer marks a slot without a Utf8 entry.
    std::vector<std::span<const std::uint8_t>> utf8;

    std::optional<std::string> ClassName(std::uint16_t index) const {
        if (index == 0 || index >= class_name_index.size() || class_name_index[index] == 0) return std::nullopt;
        const std::uint16_t name = class_name_index[index];
        if (name >= utf8.size() || utf8[name].data() == nullptr) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(utf8[name].data()), utf8[name].size());
    }
};

// The size of the entry body after its tag; none for an unknown tag.
std::optional<std::size_t> FixedBodySize(std::uint8_t tag) {
    switch (tag) {
        case kTagInteger: case kTagFloat: case kTagFieldref: case kTagMethodref: case kTagInterfaceMethodref:
        case kTagNameAndType: case kTagDynamic: case kTagInvokeDynamic:
            return 4;
        case kTagLong: case kTagDouble:
            return 8;
        case kTagClass: case kTagString: case kTagMethodType: case kTagModule: case kTagPackage:
            return 2;
        case kTagMethodHandle:
            return 3;
        default:
            return std::nullopt;
    }
}

std::optional<PoolNames> ReadPoolNames(ByteReader& reader) {
    // The count is one more than the highest slot, so a count of 10 means slots 1 to 9, and both
    // vectors can be indexed by slot directly.
    const std::uint16_t count = reader.U2();
    if (!reader.ok() || count == 0) return std::nullopt;
    PoolNames names;
    names.class_name_index.assign(count, 0);
    names.utf8.assign(count, {});
    for (std::uint16_t index = 1; index < count; ++index) {
        const std::uint8_t tag = reader.U1();
        if (tag == kTagUtf8) {
            const std::uint16_t length = reader.U2();
            // Names may come after the Class entries that refer to them, so nothing is resolved
            // until the whole pool has been read.
            names.utf8[index] = reader.Take(length);
        } else if (tag == kTagClass) {
            names.class_name_index[index] = reader.U2();
        } else if (auto size = FixedBodySize(tag)) {
            reader.Skip(*size);
            // Long and Double take two slots: after a Long in slot 5 the next tag belongs to slot
            // 7, and slot 6 keeps its empty markers.
            if (tag == kTagLong || tag == kTagDouble) ++index;
        } else {
            // Without a known size the start of the next entry cannot be found, so an unknown tag
            // ends the reading.
            return std::nullopt;
        }
        if (!reader.ok()) return std::nullopt;
    }
    return names;
}

}  // namespace

std::optional<ClassSummary> SummaryOf(const CClassFile& klass) {
    ClassSummary summary;
    auto name = ClassNameOf(klass.Pool(), klass.ThisClass());
    if (!name) return std::nullopt;
    summary.name = std::move(*name);
    if (klass.SuperClass() != 0) {
        summary.super_name = ClassNameOf(klass.Pool(), klass.SuperClass());
        if (!summary.super_name) return std::nullopt;
    }
    for (std::uint16_t index : klass.Interfaces()) {
        auto interface_name = ClassNameOf(klass.Pool(), index);
        if (!interface_name) return std::nullopt;
        summary.interfaces.push_back(std::move(*interface_name));
    }
    summary.is_interface = (klass.AccessFlags() & kAccInterface) != 0;
    return summary;
}

std::optional<ClassSummary> ReadClassSummary(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes);
    if (reader.U4() != kClassMagic) return std::nullopt;
    reader.Skip(4);  // minor and major version
    auto names = ReadPoolNames(reader);
    if (!names) return std::nullopt;
    const std::uint16_t access_flags = reader.U2();
    const std::uint16_t this_class = reader.U2();
    const std::uint16_t super_class = reader.U2();
    const std::uint16_t interface_count = reader.U2();
    // One test covers the four reads above; it has to come before their values are used as pool
    // indexes.
    if (!reader.ok()) return std::nullopt;
    ClassSummary summary;
    auto name = names->ClassName(this_class);
    if (!name) return std::nullopt;
    summary.name = std::move(*name);
    if (super_class != 0) {
        summary.super_name = names->ClassName(super_class);
        if (!summary.super_name) return std::nullopt;
    }
    for (std::uint16_t i = 0; i < interface_count; ++i) {
        auto interface_name = names->ClassName(reader.U2());
        if (!reader.ok() || !interface_name) return std::nullopt;
        summary.interfaces.push_back(std::move(*interface_name));
    }
    summary.is_interface = (access_flags & kAccInterface) != 0;
    return summary;
}

}  // namespace vel
