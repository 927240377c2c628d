#pragma once
// Base classes of every object of the in-memory class file. Each object keeps the logger it was
// read with; reading constructors set an error flag instead of throwing, and the creator checks it
// right after construction. Write puts the object's exact class-file encoding (big-endian) into a
// caller's buffer and never writes past it.

#include <cstdarg>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "base/logger.h"
#include "model/load_error.h"

namespace vel {

class cp_info;

// The constant pool of a class file, indexed by constant pool index. Slot 0 and the slot after a
// Long or Double are empty (null); every other slot holds an entry.
using ConstantPool = std::vector<std::unique_ptr<cp_info>>;

// Why a read failed; none when it succeeded.
using ReadFailure = std::optional<LoadError>;

// Size() of an object whose reading failed while it holds lists of sub-objects.
inline constexpr std::uint32_t kInvalidSize = std::numeric_limits<std::uint32_t>::max();

class CDefClass {
public:
    explicit CDefClass(CLogger* logger) : logger_(logger) {}
    virtual ~CDefClass() = default;
    CDefClass(const CDefClass&) = delete;
    CDefClass& operator=(const CDefClass&) = delete;

    CLogger* logger() const { return logger_; }

protected:
    // Logs through the object's logger, if it has one.
    void Log(int level, const char* format, ...) const __attribute__((format(printf, 3, 4))) {
        // Reading logs a trace line for every entry; most loggers would only drop it.
        if (!logger_ || level > logger_->level()) return;
        std::va_list values;
        va_start(values, format);
        logger_->LogList(level, format, values);
        va_end(values);
    }

private:
    CLogger* logger_;
};

class CDynamicStruct : public CDefClass {
public:
    using CDefClass::CDefClass;

    // Writes exactly Size() bytes. When `out` is smaller than Size(), writes nothing and returns
    // false; an object with sub-objects also returns false when one of them fails.
    virtual bool Write(std::span<std::uint8_t> out) const = 0;
    // The number of bytes Write produces.
    virtual std::uint32_t Size() const = 0;

    bool error() const { return error_; }
    // Why reading failed, counted from the start of the bytes the object was given; null when it
    // did not fail or was not read from bytes.
    const LoadError* ReadError() const { return read_error_.get(); }

protected:
    void SetError() { error_ = true; }
    void SetReadError(const LoadError& reason) {
        error_ = true;
        // Only a failed object pays for its reason.
        read_error_ = std::make_unique<LoadError>(reason);
    }
    // The reader stopped at an item that runs past the end of the input.
    void SetTruncated(const ByteReader& reader) { SetReadError({LoadErrorKind::kTruncated, reader.position()}); }

private:
    bool error_ = false;
    std::unique_ptr<LoadError> read_error_;
};

class CDynamicStructWithCP : public CDynamicStruct {
public:
    CDynamicStructWithCP(CLogger* logger, const ConstantPool* pool) : CDynamicStruct(logger), pool_(pool) {}

    // The owning class file's constant pool; it outlives every object that points to it.
    const ConstantPool* pool() const { return pool_; }

private:
    const ConstantPool* pool_;
};

// Writes `object` at the writer's position and advances past it; fails the writer when it does
// not fit or the object's own Write fails.
inline void WriteObject(ByteWriter& writer, const CDynamicStruct& object) {
    std::uint32_t size = object.Size();
    if (size == kInvalidSize) {
        writer.Fail();
        return;
    }
    auto room = writer.Reserve(size);
    if (!writer.ok() || !object.Write(room)) writer.Fail();
}

// Runs `write` on a ByteWriter over `out` when `out` holds at least `size` bytes.
template <typename WriteFields>
bool WriteFixed(std::span<std::uint8_t> out, std::uint32_t size, WriteFields write) {
    if (size == kInvalidSize || out.size() < size) return false;
    ByteWriter writer(out.first(size));
    write(writer);
    return writer.ok() && writer.position() == size;
}

}  // namespace vel
