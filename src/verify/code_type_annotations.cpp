#include "verify/code_type_annotations.h"

#include "base/byte_reader.h"

namespace vel {
namespace {

// Deeper nesting of annotations in element values is refused rather than followed down the stack.
constexpr int kMaxNesting = 64;

// The target types (JVMS table 4.7.20-A and B) by the form of their target_info.
constexpr std::uint8_t kLocalVariable = 0x40;
constexpr std::uint8_t kResourceVariable = 0x41;
constexpr std::uint8_t kExceptionParameter = 0x42;
constexpr std::uint8_t kFirstOffsetTarget = 0x43;       // instanceof, new, ::new, ::
constexpr std::uint8_t kFirstTypeArgumentTarget = 0x47;  // cast and the type arguments of calls
constexpr std::uint8_t kLastTypeArgumentTarget = 0x4B;

void PutU2(std::vector<std::uint8_t>& out, std::size_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

bool SkipElementValue(ByteReader& reader, int depth);

bool SkipAnnotation(ByteReader& reader, int depth) {
    reader.U2();  // type_index
    const std::uint16_t pairs = reader.U2();
    for (std::uint16_t i = 0; i < pairs && reader.ok(); ++i) {
        reader.U2();  // element_name_index
        if (!SkipElementValue(reader, depth)) return false;
    }
    return reader.ok();
}

bool SkipElementValue(ByteReader& reader, int depth) {
    if (depth > kMaxNesting) return false;
    switch (reader.U1()) {
        case 'B': case 'C': case 'D': case 'F': case 'I': case 'J': case 'S': case 'Z': case 's': case 'c':
            reader.U2();
            break;
        case 'e': reader.Skip(4); break;
        case '@': return SkipAnnotation(reader, depth + 1);
        case '[': {
            const std::uint16_t values = reader.U2();
            for (std::uint16_t i = 0; i < values && reader.ok(); ++i) {
                if (!SkipElementValue(reader, depth + 1)) return false;
            }
            break;
        }
        default: return false;
    }
    return reader.ok();
}

// The size of a target_info that holds no code offset: those of the targets outside code, which
// a Code attribute should not hold but which are kept as they are. None for an unknown type.
std::optional<std::size_t> PlainTargetInfoSize(std::uint8_t target_type) {
    switch (target_type) {
        case 0x13: case 0x14: case 0x15: return 0;
        case 0x00: case 0x01: case 0x16: return 1;
        case 0x10: case 0x11: case 0x12: case 0x17: return 2;
        default: return std::nullopt;
    }
}

class AnnotationMover {
public:
    AnnotationMover(std::span<const std::uint8_t> body, const RelocatedCode& relocated,
                    std::span<const std::optional<std::uint16_t>> exception_indexes)
        : body_(body), reader_(body), relocated_(relocated), exception_indexes_(exception_indexes) {}

    MovedTypeAnnotations Run() {
        MovedTypeAnnotations moved;
        const std::uint16_t count = reader_.U2();
        PutU2(moved.body, 0);
        std::size_t kept = 0;
        for (std::uint16_t i = 0; i < count && moved.error.empty(); ++i) {
            std::vector<std::uint8_t> annotation;
            moved.error = MoveOne(annotation);
            if (annotation.empty()) {
                ++moved.removed;
                continue;
            }
            moved.body.insert(moved.body.end(), annotation.begin(), annotation.end());
            ++kept;
        }
        if (moved.error.empty() && (!reader_.ok() || reader_.remaining() != 0)) {
            moved.error = "its length does not match its annotations";
        }
        moved.body[0] = static_cast<std::uint8_t>(kept >> 8);
        moved.body[1] = static_cast<std::uint8_t>(kept);
        return moved;
    }

private:
    // Reads one type_annotation and writes it moved into `out`, which stays empty when the
    // annotation goes; the reason when it cannot be read.
    std::string MoveOne(std::vector<std::uint8_t>& out) {
        const std::uint8_t target_type = reader_.U1();
        std::vector<std::uint8_t> target{target_type};
        bool keep = true;
        if (target_type == kLocalVariable || target_type == kResourceVariable) {
            keep = MoveRanges(target);
        } else if (target_type == kExceptionParameter) {
            const std::uint16_t index = reader_.U2();
            if (reader_.ok() && index >= exception_indexes_.size()) return "a catch target names no exception handler";
            keep = reader_.ok() && exception_indexes_[index].has_value();
            if (keep) PutU2(target, *exception_indexes_[index]);
        } else if (target_type >= kFirstOffsetTarget && target_type <= kLastTypeArgumentTarget) {
            auto offset = relocated_.MapInstruction(reader_.U2());
            keep = offset.has_value();
            if (keep) PutU2(target, *offset);
            if (target_type >= kFirstTypeArgumentTarget) target.push_back(reader_.U1());
        } else if (auto size = PlainTargetInfoSize(target_type)) {
            std::span<const std::uint8_t> info = reader_.Take(*size);
            target.insert(target.end(), info.begin(), info.end());
        } else {
            return "unknown target type " + std::to_string(target_type);
        }
        // type_path, type_index and the element value pairs are copied as they are.
        const std::size_t rest = reader_.position();
        reader_.Skip(2 * std::size_t{reader_.U1()});
        if (!reader_.ok() || !SkipAnnotation(reader_, 0)) return "an annotation is cut off or unknown";
        if (!keep) return {};
        out = std::move(target);
        out.insert(out.end(), body_.begin() + static_cast<std::ptrdiff_t>(rest),
                   body_.begin() + static_cast<std::ptrdiff_t>(reader_.position()));
        return {};
    }

    // A localvar_target's table moved: ranges left with no code go; none remaining drops the
    // annotation. An offset that was no instruction boundary keeps the annotation out too.
    bool MoveRanges(std::vector<std::uint8_t>& target) {
        const std::uint16_t count = reader_.U2();
        std::vector<std::uint8_t> ranges;
        std::size_t kept = 0;
        for (std::uint16_t i = 0; i < count && reader_.ok(); ++i) {
            const std::uint16_t start = reader_.U2();
            const std::uint16_t length = reader_.U2();
            const std::uint16_t index = reader_.U2();
            auto new_start = relocated_.MapReference(start);
            auto new_end = relocated_.MapReference(std::size_t{start} + length);
            if (!new_start || !new_end || *new_start >= *new_end) continue;
            PutU2(ranges, *new_start);
            PutU2(ranges, *new_end - *new_start);
            PutU2(ranges, index);
            ++kept;
        }
        PutU2(target, kept);
        target.insert(target.end(), ranges.begin(), ranges.end());
        return kept > 0;
    }

    std::span<const std::uint8_t> body_;
    ByteReader reader_;
    const RelocatedCode& relocated_;
    std::span<const std::optional<std::uint16_t>> exception_indexes_;
};

}  // namespace

MovedTypeAnnotations MoveTypeAnnotations(std::span<const std::uint8_t> body, const RelocatedCode& relocated,
                                         std::span<const std::optional<std::uint16_t>> exception_indexes) {
    return AnnotationMover(body, relocated, exception_indexes).Run();
}

}  // namespace vel
