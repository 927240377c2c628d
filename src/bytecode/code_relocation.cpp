/*
 * Splices new instructions into a method's code by turning old and new instructions into one
 * ordered list of pieces whose branches name pieces instead of offsets. CodeSplicer runs its steps
 * in a fixed order: decoding fills the piece list and the old-offset map, target resolution needs
 * that map complete, layout needs the resolved targets, and encoding needs the settled positions.
 * The same map and positions then stay in the RelocatedCode, so exception ranges and frames are
 * moved by the rule that moved the branches. A failure at any step gives an error text and no
 * code.
 */
#include "bytecode/code_relocation.h"

#include <algorithm>
#include <limits>

#include "base/byte_reader.h"
#include "bytecode/instruction_walk.h"
#include "bytecode/opcode_table.h"

namespace vel {
namespace {

// Doubles as the ceiling to which Layout clamps positions, far above kMaxCodeLength.
constexpr std::uint32_t kNoPiece = std::numeric_limits<std::uint32_t>::max();

// The sizes of the widened forms: goto_w or jsr_w; the inverted conditional (3 bytes) and goto_w.
constexpr std::size_t kWideJumpSize = 5;
constexpr std::size_t kSplitBranchSize = 8;

// Selects how a piece is measured in SizeAt and written in Encode; kPlain bytes are copied
// unchanged.
enum class Shape : std::uint8_t { kPlain, kBranch16, kBranch32, kTableSwitch, kLookupSwitch };

// One instruction of the new code: an old one or one of the new ones, as decoded from its source.
struct Piece {
    // Kept apart from `bytes` because a switch's bytes no longer include its opcode.
    std::uint8_t opcode = 0;
    // A view into the old code or `new_bytes_`, so neither buffer may change while pieces exist.
    std::span<const std::uint8_t> bytes;  // a switch's: its operands after the padding
    Shape shape = Shape::kPlain;
    bool widened = false;
    std::uint32_t first_target = 0;  // its targets' pieces: targets_[first_target, + target_count)
    std::uint32_t target_count = 0;
};

bool IsConditional(std::uint8_t opcode) {
    return (opcode >= kOpIfeq && opcode <= kOpIfAcmpne) || opcode == kOpIfnull || opcode == kOpIfnonnull;
}

// The conditional branch taken exactly when `opcode`'s is not: the opcodes come in pairs.
std::uint8_t InvertedConditional(std::uint8_t opcode) {
    // This pair is an even number and the next odd one (198 and 199), so flipping the lowest bit
    // swaps them.
    if (opcode == kOpIfnull || opcode == kOpIfnonnull) return opcode ^ 1;
    // ifeq is odd (153), so the pairing holds only for the distance from it: iflt is 155, 2 ^ 1 is
    // 3, and 153 + 3 is 156, ifge.
    return static_cast<std::uint8_t>(kOpIfeq + ((opcode - kOpIfeq) ^ 1));
}

Shape ShapeOf(std::uint8_t opcode) {
    if (opcode == kOpTableSwitch) return Shape::kTableSwitch;
    if (opcode == kOpLookupSwitch) return Shape::kLookupSwitch;
    const std::uint32_t kinds = OpcodeRow(opcode).operand_kinds;
    if (kinds & kOperandBranch16) return Shape::kBranch16;
    if (kinds & kOperandBranch32) return Shape::kBranch32;
    return Shape::kPlain;
}

std::string FaultText(DecodeFault fault) {
    switch (fault) {
        case DecodeFault::kUndefinedOpcode: return "undefined opcode";
        case DecodeFault::kLengthCutOff: return "the instruction is cut off";
        case DecodeFault::kInvalidOperands: return "invalid switch table or wide instruction";
        case DecodeFault::kRunsPastEnd: return "the instruction runs past the end of the code";
        case DecodeFault::kNone: break;
    }
    return "no fault";
}

// The switch's operands after its padding: default, then low, high and the offsets, or npairs and
// the pairs.
std::span<const std::uint8_t> SwitchOperands(const Instruction& instruction) {
    // The padding depends on where the instruction stands: at position 5 the opcode is followed by
    // two padding bytes and the operands start at 8.
    return BytesFrom(instruction.bytes, 1 + SwitchPadding(instruction.position));
}

// The byte positions, within SwitchOperands, of the switch's s4 offsets: default first.
template <typename Visit>
void ForEachSwitchOffsetField(Shape shape, std::size_t operands_size, Visit&& visit) {
    // AddPiece and EncodeSwitch both rely on this visiting order to match the nth field with the
    // nth target.
    visit(std::size_t{0});
    if (shape == Shape::kTableSwitch) {
        for (std::size_t at = 12; at + 4 <= operands_size; at += 4) visit(at);
    } else {
        // Each pair is a key and then its offset, so two pairs (24 operand bytes) give the fields
        // 0, 12 and 20.
        for (std::size_t at = 12; at + 4 <= operands_size; at += 8) visit(at);
    }
}

// Big-endian, keeping the low 16 bits: -3 becomes FF FD. The caller must know that the value fits.
void PutU2(std::uint8_t* out, std::int64_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
}

void PutS4(std::uint8_t* out, std::int64_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

bool FitsS2(std::int64_t value) { return value >= -32768 && value <= 32767; }

}  // namespace

// Builds a RelocatedCode: decodes the old code and the new instructions into pieces, lays them out
// until no branch needs widening any more, then writes them.
class CodeSplicer {
public:
    CodeSplicer(std::span<const std::uint8_t> code, const CodeSplice& splice) : old_(code), splice_(splice) {}

    // Good for one call, since the result is moved out of `out_` at the end.
    CodeRelocation Run() {
        out_.splice_ = splice_;
        // The result can outlive the caller's instruction bytes, so its copy drops the span;
        // `splice_` keeps it for decoding.
        out_.splice_.instructions = {};
        out_.old_size_ = old_.size();
        // Comparing with the remaining size avoids the overflow that offset + removed could have.
        if (splice_.offset > old_.size() || splice_.removed > old_.size() - splice_.offset) {
            return Fail("The instructions to replace, offset " + std::to_string(splice_.offset) + " and " +
                        std::to_string(splice_.removed) + " bytes, reach past the end of the code (" +
                        std::to_string(old_.size()) + " bytes).");
        }
        if (auto error = DecodeAll(); !error.empty()) return Fail(error);
        if (auto error = ResolveTargets(); !error.empty()) return Fail(error);
        Layout();
        // The last position is the end of the code. It is checked before Encode allocates
        // anything, and a clamped position still fails the check.
        const std::size_t size = out_.positions_.back();
        if (size > kMaxCodeLength) {
            return Fail("The code would be " + std::to_string(size) + " bytes long; a method's code holds at most " +
                        std::to_string(kMaxCodeLength) + " bytes.");
        }
        Encode();
        return {std::move(out_), {}};
    }

private:
    static CodeRelocation Fail(std::string error) { return {std::nullopt, std::move(error)}; }

    // Fills `pieces_` in the order of the new code and `piece_at_old_` for the surviving
    // instructions; offsets inside an instruction or in the removed range keep kNoPiece.
    std::string DecodeAll() {
        out_.piece_at_old_.assign(old_.size() + 1, kNoPiece);
        const std::size_t end = splice_.offset + splice_.removed;
        std::string error;
        auto failure = ForEachInstruction(old_, [&](const Instruction& instruction) {
            const std::size_t at = instruction.position;
            // The new pieces go in before the old instruction at the same offset, whatever the
            // splice's place is; the place only decides where references go.
            if (at == splice_.offset) AddNewInstructions(error);
            if (at >= splice_.offset && at < end) return;  // removed
            out_.piece_at_old_[at] = static_cast<std::uint32_t>(pieces_.size());
            AddPiece(instruction, at);
        });
        if (failure) {
            return "The code does not decode at offset " + std::to_string(failure->offset) + ": " +
                   FaultText(failure->fault) + ".";
        }
        if (!error.empty()) return error;
        // The walk meets no instruction at the end of the code, so an append, or a splice into
        // empty code, is handled here.
        if (splice_.offset == old_.size()) AddNewInstructions(error);
        if (!error.empty()) return error;
        // The walk passed the splice's offset without an instruction starting there, so it lies
        // inside one.
        if (!added_new_) return "Offset " + std::to_string(splice_.offset) + " is not the start of an instruction.";
        // Removing 2 bytes of a 3-byte goto at 10 gives the end 12, where no piece starts. An end
        // equal to the code's size needs no lookup.
        if (end != splice_.offset && end < old_.size() && out_.piece_at_old_[end] == kNoPiece) {
            return "Offset " + std::to_string(end) + ", the end of the instructions to replace, is not the start of an "
                   "instruction.";
        }
        // The end maps to one past the last piece, which has its own entry in `positions_`.
        out_.piece_at_old_[old_.size()] = static_cast<std::uint32_t>(pieces_.size());
        return {};
    }

    // The new instructions, decoded where they will stand: padded so that every switch's padding
    // is the one it has at the splice's offset.
    void AddNewInstructions(std::string& error) {
        added_new_ = true;
        out_.first_new_ = pieces_.size();
        // With the splice at offset 6, two zero bytes come first, so the first new instruction
        // decodes at 2, which has the same remainder by 4, and its source is 6 + 2 - 2 = 6.
        const std::size_t shift = splice_.offset % 4;
        new_bytes_.assign(shift, 0);
        new_bytes_.insert(new_bytes_.end(), splice_.instructions.begin(), splice_.instructions.end());
        auto failure = ForEachInstruction(BytesFrom(new_bytes_, 0), [&](const Instruction& instruction) {
            if (instruction.position < shift) return;
            AddPiece(instruction, splice_.offset + instruction.position - shift);
        });
        // The zero padding decodes as nops, which are not pieces; a fault can only be in the new bytes.
        if (failure) {
            error = "The new instructions do not decode at their byte " + std::to_string(failure->offset - shift) +
                    ": " + FaultText(failure->fault) + ".";
        }
        // Zero for a plain removal; `first_new_` then names whatever follows the removed range, or
        // the end.
        out_.new_count_ = pieces_.size() - out_.first_new_;
    }

    // `source` is where the instruction stands in the old code's offsets, from which its branches count.
    void AddPiece(const Instruction& instruction, std::size_t source) {
        Piece piece;
        piece.opcode = instruction.bytes[0];
        piece.bytes = instruction.bytes;
        piece.shape = ShapeOf(piece.opcode);
        // Taken before the targets are pushed, so that the growth of `target_offsets_` gives the
        // count below.
        piece.first_target = static_cast<std::uint32_t>(target_offsets_.size());
        const std::int64_t from = static_cast<std::int64_t>(source);
        ByteReader operands(instruction.Operands());
        switch (piece.shape) {
            case Shape::kPlain: break;
            // The operand is signed: FF F6 at offset 10 is -10 and gives target 0. The 64-bit sum
            // can also go below zero, which ResolveTargets rejects.
            case Shape::kBranch16: target_offsets_.push_back(from + static_cast<std::int16_t>(operands.U2())); break;
            case Shape::kBranch32: target_offsets_.push_back(from + static_cast<std::int32_t>(operands.U4())); break;
            case Shape::kTableSwitch:
            case Shape::kLookupSwitch: {
                std::span<const std::uint8_t> fields = SwitchOperands(instruction);
                ForEachSwitchOffsetField(piece.shape, fields.size(), [&](std::size_t at) {
                    ByteReader field(fields, at);
                    target_offsets_.push_back(from + static_cast<std::int32_t>(field.U4()));
                });
                piece.bytes = fields;  // the padding is written again where the switch lands
                break;
            }
        }
        piece.target_count = static_cast<std::uint32_t>(target_offsets_.size()) - piece.first_target;
        pieces_.push_back(piece);
        sources_.push_back(source);
    }

    // A pass of its own because a forward branch needs pieces that are not yet known while
    // decoding. It pushes in the order of `target_offsets_`, so `first_target` indexes both lists.
    std::string ResolveTargets() {
        targets_.reserve(target_offsets_.size());
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            const Piece& piece = pieces_[i];
            for (std::uint32_t t = 0; t < piece.target_count; ++t) {
                const std::int64_t target = target_offsets_[piece.first_target + t];
                std::optional<std::size_t> to;
                // The end of the code is a valid reference for a range but not for a branch, so it
                // is excluded before the lookup.
                if (target >= 0 && static_cast<std::uint64_t>(target) < old_.size()) {
                    to = out_.PieceOfReference(static_cast<std::size_t>(target));
                }
                // The lookup gives the end when the target was removed, nothing replaced it and no
                // instruction follows.
                if (!to || *to == pieces_.size()) {
                    const bool is_new = i >= out_.first_new_ && i < out_.first_new_ + out_.new_count_;
                    return std::string(is_new ? "A new instruction" : "The instruction") + " at offset " +
                           std::to_string(sources_[i]) + " branches to offset " + std::to_string(target) +
                           (to ? ", past which the edit leaves no instruction." : ", where no instruction starts.");
                }
                targets_.push_back(static_cast<std::uint32_t>(*to));
            }
        }
        return {};
    }

    // Only a switch's size depends on `position`, through its padding, so moving a switch can
    // change its size by up to three bytes.
    std::size_t SizeAt(const Piece& piece, std::size_t position) const {
        switch (piece.shape) {
            case Shape::kPlain:
            case Shape::kBranch32: return piece.bytes.size();
            case Shape::kBranch16:
                if (!piece.widened) return 3;
                return IsConditional(piece.bytes[0]) ? kSplitBranchSize : kWideJumpSize;
            case Shape::kTableSwitch:
            case Shape::kLookupSwitch: return 1 + SwitchPadding(position) + piece.bytes.size();
        }
        return piece.bytes.size();
    }

    // Positions from sizes, then widening of what no longer reaches, until nothing widens: a piece
    // only ever grows by widening, so this ends; switch padding follows from the positions alone.
    void Layout() {
        auto& positions = out_.positions_;
        positions.resize(pieces_.size() + 1);
        // The loop leaves only after a pass that widened nothing, so the positions Encode uses
        // agree with the final sizes.
        for (bool widened = true; widened;) {
            std::size_t position = 0;
            for (std::size_t i = 0; i < pieces_.size(); ++i) {
                positions[i] = static_cast<std::uint32_t>(std::min<std::size_t>(position, kNoPiece));
                // Sums the unclamped position; only the stored 32-bit copy is limited, so it
                // cannot wrap round to a small value.
                position += SizeAt(pieces_[i], position);
            }
            positions.back() = static_cast<std::uint32_t>(std::min<std::size_t>(position, kNoPiece));
            widened = false;
            for (std::size_t i = 0; i < pieces_.size(); ++i) {
                Piece& piece = pieces_[i];
                if (piece.shape != Shape::kBranch16 || piece.widened) continue;
                // A goto at 0 with its target at 32768 just misses the range. Widening adds 2
                // bytes, which can push another branch across it from 32766 to 32768, so every
                // position is computed again. A widened branch stays so even if shrinking padding
                // would let it fit.
                if (!FitsS2(Displacement(i, 0))) piece.widened = widened = true;
            }
        }
    }

    // `target` counts within the piece, and `from_extra` is for a jump that does not stand at the
    // piece's start. Both ends are made signed first, so a backward branch comes out negative.
    std::int64_t Displacement(std::size_t piece, std::uint32_t target, std::size_t from_extra = 0) const {
        const auto& positions = out_.positions_;
        return static_cast<std::int64_t>(positions[targets_[pieces_[piece].first_target + target]]) -
               static_cast<std::int64_t>(positions[piece] + from_extra);
    }

    void Encode() {
        auto& code = out_.code_;
        // The zero fill also supplies the switch padding, which EncodeSwitch skips over.
        code.assign(out_.positions_.back(), 0);
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            const Piece& piece = pieces_[i];
            std::uint8_t* at = code.data() + out_.positions_[i];
            switch (piece.shape) {
                case Shape::kPlain:
                case Shape::kBranch32:
                    std::copy(piece.bytes.begin(), piece.bytes.end(), at);
                    // The copied operand still holds the old distance, so it is overwritten.
                    if (piece.shape == Shape::kBranch32) PutS4(at + 1, Displacement(i, 0));
                    break;
                case Shape::kBranch16: EncodeBranch16(i, at); break;
                case Shape::kTableSwitch:
                case Shape::kLookupSwitch: EncodeSwitch(i, at); break;
            }
        }
    }

    void EncodeBranch16(std::size_t i, std::uint8_t* at) {
        const std::uint8_t opcode = pieces_[i].opcode;
        if (!pieces_[i].widened) {
            at[0] = opcode;
            PutU2(at + 1, Displacement(i, 0));
        } else if (!IsConditional(opcode)) {
            at[0] = opcode == kOpJsr ? kOpJsrW : kOpGotoW;
            PutS4(at + 1, Displacement(i, 0));
        } else {
            // if<not cond> past the goto_w; goto_w to the target.
            at[0] = InvertedConditional(opcode);
            // Counted from the inverted branch itself. An ifeq at 100 to 40000 becomes an ifne at
            // 100 to 108 and a goto_w at 103 with the distance 39897.
            PutU2(at + 1, kSplitBranchSize);
            at[3] = kOpGotoW;
            PutS4(at + 4, Displacement(i, 0, 3));
            out_.split_branch_ends_.push_back(out_.positions_[i] + kSplitBranchSize);
        }
    }

    void EncodeSwitch(std::size_t i, std::uint8_t* at) {
        const Piece& piece = pieces_[i];
        at[0] = piece.opcode;
        // Uses the new position, so the padding may differ from the old instruction's.
        std::uint8_t* fields = at + 1 + SwitchPadding(out_.positions_[i]);
        // Brings over low and high, or npairs and the keys, unchanged; the offsets among them are
        // then overwritten.
        std::copy(piece.bytes.begin(), piece.bytes.end(), fields);
        std::uint32_t target = 0;
        ForEachSwitchOffsetField(piece.shape, piece.bytes.size(),
                                 [&](std::size_t field) { PutS4(fields + field, Displacement(i, target++)); });
    }

    std::span<const std::uint8_t> old_;
    CodeSplice splice_;
    RelocatedCode out_;
    bool added_new_ = false;
    std::vector<std::uint8_t> new_bytes_;
    std::vector<Piece> pieces_;
    std::vector<std::size_t> sources_;        // per piece: its offset in the old code's terms
    std::vector<std::int64_t> target_offsets_;  // the targets' old offsets, as decoded
    std::vector<std::uint32_t> targets_;        // the targets' pieces (pieces_.size() for the end)
};

std::optional<std::size_t> RelocatedCode::PieceOfReference(std::size_t old_offset) const {
    const std::size_t offset = splice_.offset;
    const std::size_t end = offset + splice_.removed;
    if (old_offset > old_size_) return std::nullopt;
    // Tested before the splice's own range, so that after an append or a removal up to the end
    // this reference still means the new end.
    if (old_offset == old_size_) return piece_at_old_[old_offset];
    if (old_offset < offset || old_offset > end) {
        const std::uint32_t piece = piece_at_old_[old_offset];
        if (piece == kNoPiece) return std::nullopt;
        return piece;
    }
    // Replacing 3 bytes at 4 sends 4 to 6 to the new start and 7 past the new instructions. With
    // nothing removed, the end equals the offset and `place` decides.
    if (old_offset == end && (splice_.removed > 0 || splice_.place == SplicePlace::kAfter)) {
        return first_new_ + new_count_;
    }
    return first_new_;
}

// Usable once Layout has filled `positions_`; ResolveTargets runs earlier and therefore asks for
// the piece.
std::optional<std::size_t> RelocatedCode::MapReference(std::size_t old_offset) const {
    auto piece = PieceOfReference(old_offset);
    if (!piece) return std::nullopt;
    return positions_[*piece];
}

// Differs from MapReference at an insertion: with 3 bytes put in before offset 4 and nothing else
// resized, MapReference(4) is 4 but MapInstruction(4) is 7.
std::optional<std::size_t> RelocatedCode::MapInstruction(std::size_t old_offset) const {
    if (old_offset >= old_size_) return std::nullopt;
    if (old_offset >= splice_.offset && old_offset < splice_.offset + splice_.removed) return std::nullopt;
    const std::uint32_t piece = piece_at_old_[old_offset];
    if (piece == kNoPiece) return std::nullopt;
    return positions_[piece];
}

// `code` and the splice's instructions need to live only for this call, since the result holds its
// own bytes.
CodeRelocation SpliceCode(std::span<const std::uint8_t> code, const CodeSplice& splice) {
    return CodeSplicer(code, splice).Run();
}

}  // namespace vel
