#pragma once
// The opcode help texts, read once at start-up from "jvmspec.dat" in the program directory.
//
// The file holds the unpacked size (4 bytes, little-endian) and then the aPLib-packed records. Each
// record is four texts (name, short description, operand stack, full description), each a 16-bit
// little-endian length and that many bytes. The records are kept sorted by name, and every opcode
// whose table row has a reference name is linked to the first record of that name. The texts are
// 8-bit (UTF-8 on this platform) and are shown as they are.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

// The four texts of one help entry; they point into the owning OpcodeReference's data. A text ends
// at its length or at a zero byte within it.
struct OpcodeHelpRecord {
    std::string_view name;
    std::string_view short_description;
    std::string_view operand_stack;
    std::string_view full_description;
};

// The largest unpacked size the loader accepts; the real texts take well under 1 MiB.
inline constexpr std::size_t kMaxOpcodeReferenceSize = 64u << 20;

class OpcodeReference {
public:
    static constexpr char16_t kFileName[] = u"jvmspec.dat";

    OpcodeReference() { Release(); }
    // The records point into the data block, so the reference is moved but never copied.
    OpcodeReference(const OpcodeReference&) = delete;
    OpcodeReference& operator=(const OpcodeReference&) = delete;
    OpcodeReference(OpcodeReference&&) = default;
    OpcodeReference& operator=(OpcodeReference&&) = default;

    // Reads "jvmspec.dat" from `program_directory` (ending with "/"). Every failure leaves the
    // reference empty with LoadFailed().
    void Load(const std::u16string& program_directory);
    // The same from a given file, or from the file's bytes already in memory.
    void LoadFromFile(const std::u16string& path);
    void LoadFromBytes(std::span<const std::uint8_t> file);
    // Frees the data and the records; every opcode loses its record and LoadFailed() is true.
    void Release();

    bool LoadFailed() const { return load_failed_; }
    // Every record, sorted by name (byte-wise, a prefix first).
    const std::vector<OpcodeHelpRecord>& Records() const { return records_; }
    // The position in Records() of the opcode's record, or -1 when it has none.
    int RecordIndex(std::uint8_t opcode) const { return record_of_opcode_[opcode]; }
    // The opcode's record, or a record whose four texts are "no data".
    const OpcodeHelpRecord& RecordOrNoData(std::uint8_t opcode) const;

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::vector<OpcodeHelpRecord> records_;
    std::array<std::int32_t, 256> record_of_opcode_{};
    bool load_failed_ = true;
};

}  // namespace vel
