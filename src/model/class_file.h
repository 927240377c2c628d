#pragma once
// The in-memory class file: header values, constant pool, interfaces, fields, methods and class
// attributes, the file it came from, and whether it is loaded and modified. Editors change the
// containers and fields in place through the accessors and set the modified flag.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "model/attribute_info.h"
#include "model/constant_pool.h"
#include "model/field_info.h"
#include "model/load_error.h"

namespace vel {

// A file larger than this is refused before it is read: no class file comes near it, and a disk
// image chosen by mistake must not be read whole into memory.
inline constexpr std::uintmax_t kMaxClassFileSize = std::uintmax_t{256} << 20;

class CClassFile final : public CDefClass {
public:
    explicit CClassFile(CLogger* logger) : CDefClass(logger) {}
    ~CClassFile() override { Reset(); }

    // Reads and parses the whole file. On failure the containers are empty and nothing of the
    // failed file is kept (the header values already read stay).
    bool Load(const std::filesystem::path& path);
    // Parses a class file held in memory; `file_name` is stored as the file name.
    bool LoadFromBytes(std::span<const std::uint8_t> bytes, const std::filesystem::path& file_name);
    // Why the last Load or LoadFromBytes failed; none after a successful one (and before any).
    const std::optional<LoadError>& LastLoadError() const { return last_load_error_; }

    // Writes the class to `path`, replacing the file only once everything was written (StagedFile:
    // a read-only file, one whose owner has no write permission, is refused; the file keeps its
    // mode; a link is followed). Recomputes the constant pool count, stores the path as the file
    // name and clears modified. On failure nothing is written and LastSaveError says why.
    bool Save(const std::filesystem::path& path);
    // Save's first step, for a caller that puts other files in place together with the class: the
    // class's bytes written beside `path`, to be committed by the caller (who then owns the file
    // name and the modified flag). None, with LastSaveError, when the class or the file cannot be
    // written.
    std::optional<StagedFile> StageSave(const std::filesystem::path& path);
    // Why the last Save or StageSave failed, as the end of a message that names the file ("Can't
    // save X: <reason>."), without a final period: the writer's reason ("Constant pool slot 7 is
    // empty") or the system's ("Permission denied", "File is read-only"); empty after a success.
    const std::string& LastSaveError() const { return last_save_error_; }
    // The class file's bytes as Save writes them; none when the model cannot be written (an empty
    // constant pool slot other than after a Long or Double, an entry in the slot after one, a
    // count or length beyond its field, an invalid object), the reason in LastSaveError.
    std::optional<std::vector<std::uint8_t>> Serialize();

    // Deletes every entry, member and attribute, and clears the count, file name, loaded, modified.
    void Reset();

    std::uint32_t Magic() const { return magic_; }
    std::uint16_t MinorVersion() const { return minor_version_; }
    void SetMinorVersion(std::uint16_t v) { minor_version_ = v; }
    std::uint16_t MajorVersion() const { return major_version_; }
    void SetMajorVersion(std::uint16_t v) { major_version_ = v; }
    // constant_pool_count as the class has it now: the pool's size, which editors change.
    std::size_t ConstantPoolCount() const { return pool_.size(); }
    ConstantPool& Pool() { return pool_; }
    const ConstantPool& Pool() const { return pool_; }
    std::uint16_t AccessFlags() const { return access_flags_; }
    void SetAccessFlags(std::uint16_t v) { access_flags_ = v; }
    std::uint16_t ThisClass() const { return this_class_; }
    void SetThisClass(std::uint16_t v) { this_class_ = v; }
    std::uint16_t SuperClass() const { return super_class_; }
    void SetSuperClass(std::uint16_t v) { super_class_ = v; }
    std::vector<std::uint16_t>& Interfaces() { return interfaces_; }
    const std::vector<std::uint16_t>& Interfaces() const { return interfaces_; }
    MemberList& Fields() { return fields_; }
    const MemberList& Fields() const { return fields_; }
    MemberList& Methods() { return methods_; }
    const MemberList& Methods() const { return methods_; }
    AttributeList& Attributes() { return attributes_; }
    const AttributeList& Attributes() const { return attributes_; }

    // How many bytes followed the end of the class in the file it was loaded from. Save writes the
    // class alone, so they are not in the saved file (and the count is 0 after a save).
    std::uint64_t TrailingByteCount() const { return trailing_byte_count_; }
    // For a class reloaded from its own written bytes (undo, redo): the file it came from still
    // has the bytes that followed it there.
    void SetTrailingByteCount(std::uint64_t count) { trailing_byte_count_ = count; }

    bool Loaded() const { return loaded_; }
    bool Modified() const { return modified_; }
    void SetModified(bool modified = true) { modified_ = modified; }
    // The path as the system gave it (its bytes need not be UTF-8): DisplayPath shows it.
    const std::filesystem::path& FileName() const { return file_name_; }
    // Stores the path as the file name; an empty path logs "NULL is not a valid file name.\n" and
    // gives false.
    bool SetFileName(const std::filesystem::path& path);

private:
    bool ParseAndName(std::span<const std::uint8_t> bytes, const std::filesystem::path& file_name);
    bool Parse(std::span<const std::uint8_t> bytes);
    bool ParseConstantPool(std::span<const std::uint8_t> bytes, std::size_t& position, std::uint16_t count);
    bool ParseInterfaces(std::span<const std::uint8_t> bytes, std::size_t& position, std::uint16_t count);
    ReadFailure CheckInterface(std::uint16_t index);
    bool Fail(const LoadError& reason);
    bool Truncated(std::size_t offset);
    void ClearContainers();
    std::optional<std::uint64_t> SerializedSize();
    // Logs the reason (level 1) and keeps it for LastSaveError.
    void SaveFailed(std::string reason);

    std::uint32_t magic_ = 0;
    std::uint16_t minor_version_ = 0;
    std::uint16_t major_version_ = 0;
    ConstantPool pool_;
    std::uint16_t access_flags_ = 0;
    std::uint16_t this_class_ = 0;
    std::uint16_t super_class_ = 0;
    std::vector<std::uint16_t> interfaces_;
    MemberList fields_;
    MemberList methods_;
    AttributeList attributes_;
    bool loaded_ = false;
    std::filesystem::path file_name_;
    bool modified_ = false;
    std::uint64_t trailing_byte_count_ = 0;
    std::optional<LoadError> last_load_error_;
    std::string last_save_error_;
};

}  // namespace vel
