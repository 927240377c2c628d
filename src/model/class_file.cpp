/*
 * Turns the bytes of a Java class file into the in-memory model and back. Both loaders go through
 * ParseAndName to Parse, which moves one byte position through header, constant pool, interfaces,
 * fields, methods and attributes. The pool has to come first, because interfaces are checked
 * against it and the members and attributes are read with a pointer to it. A failed load ends in
 * Fail, which empties the containers and keeps the reason. Saving runs the other way: Serialize
 * measures the model, fills a buffer of exactly that size, StageSave writes it beside the target
 * and Save commits it.
 */
#include "model/class_file.h"

#include <string>
#include <utility>

#include "base/file_io.h"
#include "model/counted_list.h"

namespace vel {

bool CClassFile::SetFileName(const std::filesystem::path& path) {
    if (path.empty()) {
        Log(kLogFailure, "NULL is not a valid file name.\n");
        return false;
    }
    file_name_ = path;
    return true;
}

void CClassFile::ClearContainers() {
    pool_.clear();
    interfaces_.clear();
    fields_.clear();
    methods_.clear();
    attributes_.clear();
}

// The header values and the last load and save errors are left as they are; a later parse
// overwrites the header values as it reads them.
void CClassFile::Reset() {
    ClearContainers();
    trailing_byte_count_ = 0;
    file_name_.clear();
    loaded_ = false;
    modified_ = false;
}

// Returns false in every case, so that a parsing step can record its reason and leave in one
// statement.
bool CClassFile::Fail(const LoadError& reason) {
    ClearContainers();
    last_load_error_ = reason;
    return false;
}

// The offset is where the part that did not fit begins, not where the input ends: a short header
// is reported at 0.
bool CClassFile::Truncated(std::size_t offset) {
    Log(kLogFailure, "Unexpected end of file.\n");
    return Fail({LoadErrorKind::kTruncated, offset});
}

bool CClassFile::Load(const std::filesystem::path& path) {
    // Parsing appends to the containers, so they must be empty by now. After a failed load they
    // already are, through Fail, and loaded_ is still false.
    if (loaded_) Reset();
    last_load_error_.reset();
    FileReadFailure failure;
    auto bytes = ReadWholeFile(path, logger(), &failure);
    if (!bytes) return Fail(LoadErrorOf(failure));
    return ParseAndName(*bytes, path);
}

bool CClassFile::LoadFromBytes(std::span<const std::uint8_t> bytes, const std::filesystem::path& file_name) {
    if (loaded_) Reset();
    last_load_error_.reset();
    return ParseAndName(bytes, file_name);
}

bool CClassFile::ParseAndName(std::span<const std::uint8_t> bytes, const std::filesystem::path& file_name) {
    try {
        if (!Parse(bytes)) return false;
    } catch (const std::bad_alloc&) {
        // The file's own counts decide how much is allocated; a damaged one must not end the program.
        Log(kLogFailure, "Cannot allocate memory.\n");
        // Memory may run out with the containers half filled; Fail empties them, and the input's
        // size goes into the error.
        return Fail({LoadErrorKind::kOutOfMemory, 0, bytes.size()});
    }
    // An empty file name fails the load even though the bytes parsed well, and the parsed class is
    // dropped. loaded_ is set last, so it implies both a complete parse and a stored name.
    if (!SetFileName(file_name)) return Fail({LoadErrorKind::kNoFileName});
    loaded_ = true;
    return true;
}

bool CClassFile::Parse(std::span<const std::uint8_t> bytes) {
    trailing_byte_count_ = 0;
    // Any other file (a jar, a text, an image) is told apart at its first bytes, before their
    // counts are taken for a constant pool.
    if (auto wrong = CheckMagic(bytes)) {
        Log(kLogFailure, "Bad magic number.\n");
        return Fail(*wrong);
    }
    // magic (u4), minor_version (u2), major_version (u2), constant_pool_count (u2)
    ByteReader header(bytes);
    if (!header.Has(10)) return Truncated(0);
    magic_ = header.U4();
    minor_version_ = header.U2();
    major_version_ = header.U2();
    Log(kLogTrace, "magic: %08X\nmin ver: %d\nmaj ver: %d\n", magic_, minor_version_, major_version_);
    std::uint16_t constant_pool_count = header.U2();
    // The count includes the unused slot 0, so a pool without entries has count 1 and 0 cannot
    // occur in a valid file. The error's offset 8 is where the count stands, after 4 + 2 + 2
    // bytes.
    if (constant_pool_count == 0) {
        Log(kLogFailure, "constant_pool_count cannot be 0\n");
        return Fail({LoadErrorKind::kZeroConstantPoolCount, 8});
    }
    Log(kLogTrace, "magic: %08X\nmin ver: %d\nmaj ver: %d\nconst pools: %d\n", magic_, minor_version_,
        major_version_, constant_pool_count);

    std::size_t position = 10;
    if (!ParseConstantPool(bytes, position, constant_pool_count)) return false;

    // access_flags, this_class, super_class, interfaces_count follow the constant pool
    ByteReader after_pool(bytes, position);
    if (!after_pool.Has(8)) return Truncated(position);
    access_flags_ = after_pool.U2();
    this_class_ = after_pool.U2();
    super_class_ = after_pool.U2();
    std::uint16_t interface_count = after_pool.U2();
    Log(kLogTrace, "interfaces: %d\n", interface_count);
    position += 8;
    if (!ParseInterfaces(bytes, position, interface_count)) return false;

    // ParseInterfaces checked its bytes before advancing, so position is not past the end and the
    // unsigned difference cannot wrap.
    if (bytes.size() - position < 2) return Truncated(position);
    if (auto failure = ReadMemberList(fields_, bytes, position, &pool_, logger())) return Fail(*failure);
    if (bytes.size() - position < 2) return Truncated(position);
    if (auto failure = ReadMemberList(methods_, bytes, position, &pool_, logger())) return Fail(*failure);
    if (bytes.size() - position < 2) return Truncated(position);
    if (auto failure = ReadAttributeList(attributes_, bytes, position, &pool_, logger())) return Fail(*failure);
    // Bytes after the class attributes are no part of the class (the JVM refuses a file with
    // them): they are counted, so that the user learns that a save leaves them out.
    trailing_byte_count_ = bytes.size() - position;
    return true;
}

namespace {

// The entry factory fails only on an unknown tag or input that ends inside the entry.
LoadError ConstantFailure(std::span<const std::uint8_t> bytes, std::size_t position, int index) {
    // The bounds test has to come first: when position is at the very end there is no tag byte to
    // look at, and the failure counts as truncation.
    if (position < bytes.size() && !FindConstantTagName(bytes[position])) {
        return {LoadErrorKind::kUnknownConstantTag, position, bytes[position], static_cast<std::uint32_t>(index)};
    }
    return {LoadErrorKind::kTruncated, position};
}

}  // namespace

// Each turn fills slot n + 1, so the pool ends with exactly `count` slots. With count 4, a Long
// and then a Utf8: n = 0 puts the Long in slot 1, n = 1 leaves slot 2 null without reading a byte,
// n = 2 puts the Utf8 in slot 3. A Long in the last slot gets no null slot after it.
bool CClassFile::ParseConstantPool(std::span<const std::uint8_t> bytes, std::size_t& position, std::uint16_t count) {
    pool_.reserve(count);
    pool_.emplace_back();  // index 0 is never a valid reference
    bool previous_took_two_slots = false;
    for (int n = 0; n + 1 < count; ++n) {
        if (previous_took_two_slots) {
            pool_.emplace_back();
            previous_took_two_slots = false;
            continue;
        }
        auto entry = CreateConstantPoolEntry(bytes.subspan(position), logger());
        if (!entry) {
            Log(kLogFailure, "Cannot create cp_info object (num %d).\n", n);
            // The error carries the slot number, which is one more than the n in the log line.
            return Fail(ConstantFailure(bytes, position, n + 1));
        }
        std::uint32_t size = entry->Size();
        Log(kLogTrace, "%03d. pos: %08X, size: %d\n", n, static_cast<unsigned>(position), size);
        // The tag has to be read before the entry is moved into the pool, since the pointer is
        // null afterwards. The position then advances by the entry's own Size(), which must
        // therefore equal the bytes it was read from.
        previous_took_two_slots = TakesTwoSlots(entry->tag());
        pool_.push_back(std::move(entry));
        position += size;
    }
    return true;
}

bool CClassFile::ParseInterfaces(std::span<const std::uint8_t> bytes, std::size_t& position, std::uint16_t count) {
    ByteReader reader(bytes, position);
    // Checks the room for the whole list at once, so the loop needs no check of its own.
    if (!reader.Has(2u * count)) return Truncated(position);
    interfaces_.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::uint16_t index = reader.U2();
        interfaces_.push_back(index);
        Log(kLogTrace, "%d\n", index);
        Log(kLogTrace, "interface[%d]: ", i);
        // CheckInterface reports offset 0 because it does not know the place in the file. position
        // still marks the start of the list here, so with the list at 200 a bad third index (i =
        // 2) is reported at 204.
        if (auto failure = CheckInterface(index)) return Fail(failure->ShiftedBy(position + 2u * i));
    }
    position += 2u * count;
    return true;
}

// Follows the index to a Class entry and from there to its Utf8 name, and fails at the first step
// that does not hold. The tag tests must stay ahead of the casts, which rely on them.
ReadFailure CClassFile::CheckInterface(std::uint16_t index) {
    auto pool_size = static_cast<std::uint32_t>(pool_.size());
    const cp_info* entry = ConstantAt(pool_, index);
    if (!entry) {
        Log(kLogFailure, "Invalid interface index (%d of %d).\n", index, static_cast<int>(pool_size));
        return LoadError{LoadErrorKind::kInvalidInterfaceIndex, 0, index, pool_size};
    }
    if (entry->tag() != kTagClass) {
        Log(kLogFailure, "Invalid interface type (%d).\n", entry->tag());
        return LoadError{LoadErrorKind::kInvalidInterfaceType, 0, entry->tag()};
    }
    std::uint16_t name_index = static_cast<const CONSTANT_U16_info*>(entry)->Value();
    const cp_info* name = ConstantAt(pool_, name_index);
    if (!name) {
        Log(kLogFailure, "Invalid interface name index (%d of %d).\n", name_index, static_cast<int>(pool_size));
        return LoadError{LoadErrorKind::kInvalidInterfaceName, 0, name_index};
    }
    if (name->tag() != kTagUtf8) {
        Log(kLogFailure, "Invalid interface name type (%d).\n", name->tag());
        return LoadError{LoadErrorKind::kInvalidInterfaceName, 0, name_index};
    }
    std::string_view text = static_cast<const CONSTANT_Utf8_info*>(name)->String();
    Log(kLogTrace, "%.*s\n", static_cast<int>(text.size()), text.data());
    return std::nullopt;
}

std::optional<std::uint64_t> CClassFile::SerializedSize() {
    // 10 bytes up to the pool, 8 for the flags, the two class indexes and the interface count,
    // then 2 per interface. The sum is 64 bits wide because several 32-bit list sizes are added to
    // it.
    std::uint64_t total = 10 + 8 + 2ull * interfaces_.size();
    bool after_two_slots = false;
    for (std::size_t i = 1; i < pool_.size(); ++i) {
        // The slot after a Long or Double is not written, so an entry there would be lost; every
        // other slot must hold one.
        bool occupied = pool_[i] != nullptr;
        // Equal values are the two bad cases: an empty slot where an entry is due, or an entry
        // where the slot must be empty. After a Long in slot 5, slot 6 must be null and slot 7
        // filled again.
        if (occupied == after_two_slots) {
            Log(kLogFailure, "Cannot write constant pool entry %d.\n", static_cast<int>(i));
            last_save_error_ = "Constant pool slot " + std::to_string(i) +
                               (occupied ? " follows a Long or Double constant and must stay empty" : " is empty");
            return std::nullopt;
        }
        after_two_slots = occupied && TakesTwoSlots(pool_[i]->tag());
        if (occupied) total += pool_[i]->Size();
    }
    const std::pair<std::uint32_t, const char*> lists[] = {
        {CountedListSize(fields_), "fields"}, {CountedListSize(methods_), "methods"},
        {CountedListSize(attributes_), "class attributes"}};
    for (const auto& [size, what] : lists) {
        // kInvalidSize is a marker and not a length, so it must be caught before it is added.
        if (size == kInvalidSize) {
            last_save_error_ = std::string("The ") + what +
                               " cannot be written: a count or a length is beyond its field, or an entry is invalid";
            return std::nullopt;
        }
        total += size;
    }
    return total;
}

std::optional<std::vector<std::uint8_t>> CClassFile::Serialize() {
    last_save_error_.clear();
    // The pool size and the interface count are narrowed to 16 bits below, so both are checked
    // first. An empty pool would give a count of 0, which Parse refuses.
    if (pool_.empty() || pool_.size() > kMaxConstantPoolSlots) {
        SaveFailed("A constant pool of " + std::to_string(pool_.size()) + " slots cannot be written");
        return std::nullopt;
    }
    if (interfaces_.size() > 0xFFFF) {
        SaveFailed(std::to_string(interfaces_.size()) + " interfaces cannot be written (at most 65,535)");
        return std::nullopt;
    }
    auto size = SerializedSize();
    if (!size) return std::nullopt;

    std::vector<std::uint8_t> out(*size);
    ByteWriter writer(out);
    writer.U4(magic_);
    writer.U2(minor_version_);
    writer.U2(major_version_);
    // The count is the number of slots, including slot 0 and the empty ones: a Long followed by a
    // Utf8 gives 4, although two entries are written.
    writer.U2(static_cast<std::uint16_t>(pool_.size()));
    // SerializedSize has checked that the empty slots are exactly those after a Long or Double.
    for (std::size_t i = 1; i < pool_.size(); ++i) {
        if (pool_[i]) WriteObject(writer, *pool_[i]);
    }
    writer.U2(access_flags_);
    writer.U2(this_class_);
    writer.U2(super_class_);
    writer.U2(static_cast<std::uint16_t>(interfaces_.size()));
    for (std::uint16_t index : interfaces_) writer.U2(index);
    WriteCountedList(writer, fields_);
    WriteCountedList(writer, methods_);
    WriteCountedList(writer, attributes_);
    // Catches an object whose Write and Size() disagree, before a file is touched.
    if (!writer.ok() || writer.position() != out.size()) {
        SaveFailed("The class file cannot be written");
        return std::nullopt;
    }
    return out;
}

void CClassFile::SaveFailed(std::string reason) {
    // Logging comes before the move, which leaves the string's content unspecified.
    Log(kLogFailure, "%s.\n", reason.c_str());
    last_save_error_ = std::move(reason);
}

std::optional<StagedFile> CClassFile::StageSave(const std::filesystem::path& path) {
    if (path.empty()) {
        Log(kLogFailure, "Null fileName.\n");
        last_save_error_ = "No file name was given";
        return std::nullopt;
    }
    auto bytes = Serialize();
    // The reason is already in last_save_error_, set by Serialize or SerializedSize.
    if (!bytes) return std::nullopt;
    FileWriteFailure failure;
    std::optional<StagedFile> staged = StagedFile::Write(path, *bytes, LinkHandling::kFollow, &failure);
    if (!staged) SaveFailed(FileWriteFailureReason(failure));
    return staged;
}

bool CClassFile::Save(const std::filesystem::path& path) {
    std::optional<StagedFile> staged = StageSave(path);
    if (!staged) return false;
    FileWriteFailure failure;
    if (!staged->Commit(&failure)) {
        SaveFailed(FileWriteFailureReason(failure));
        return false;
    }
    // The result can be ignored, since StageSave has refused an empty path. The model's state
    // changes after the commit, so a failed save leaves the class marked as modified and under its
    // old name.
    SetFileName(path);
    modified_ = false;
    trailing_byte_count_ = 0;
    return true;
}

}  // namespace vel
