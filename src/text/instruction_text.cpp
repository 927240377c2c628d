/*
 * Turns one decoded bytecode instruction into a line of listing text: the mnemonic, padding to a
 * fixed column, then the operands. The overloads that take raw code decode first and pass the
 * result to the one that takes an Instruction, which hands the operand part to a short-lived
 * OperandWriter. That writer picks a form from the opcode row's length and operand kinds and
 * appends to the caller's string. Except for the switches, operands come from one forward-moving
 * reader, so reads must follow the order of the bytes.
 */
#include "text/instruction_text.h"

#include <array>

#include "base/byte_reader.h"
#include "bytecode/instruction.h"
#include "text/constant_text.h"
#include "text/number_format.h"

namespace vel {

namespace {

// Indexed directly by newarray's operand byte. The JVM defines 4 to 11; the first four entries
// keep the index aligned, and WriteByteOperand handles values past the end.
constexpr std::array<std::u16string_view, 12> kArrayTypeNames = {
    u"UNKNOWN_ATYPE_0", u"UNKNOWN_ATYPE_1", u"UNKNOWN_ATYPE_2", u"UNKNOWN_ATYPE_3", u"boolean", u"char",
    u"float",           u"double",          u"byte",            u"short",           u"int",     u"long",
};

// Writes the operand texts of one instruction.
class OperandWriter {
public:
    // Keeps references to the string and the instruction, so both must outlive the writer. The
    // pool may be null.
    OperandWriter(std::u16string& out, const Instruction& instruction, const ConstantPool* pool)
        : out_(out), instruction_(instruction), pool_(pool), operands_(instruction.Operands()) {}

    // Row length is the opcode's unprefixed length, so a wide iinc still takes case 3 although it
    // occupies six bytes. One-byte instructions never get here because the caller returns first;
    // the default case is for the switches.
    void Write() {
        const OpcodeInfo& row = *instruction_.row;
        switch (row.length) {
            case 2: WriteLength2(row); break;
            case 3: WriteLength3(row); break;
            case 4: WriteLength4(row); break;
            case 5: WriteLength5(row); break;
            default: WriteSwitch(); break;
        }
    }

private:
    void WriteLength2(const OpcodeInfo& row) {
        if (instruction_.wide) WriteLocal(operands_.U2(), 4);
        else WriteByteOperand(row.operand_kinds, operands_.U1());
    }

    void WriteLength3(const OpcodeInfo& row) {
        // iinc is the one three-byte form read as two separate operands. The casts restore the
        // sign: an increment byte of 0xFF prints as -1, and so does 0xFFFF under wide.
        if (row.operand_kinds == (kOperandLocal8 | kOperandIncrement)) {
            if (instruction_.wide) {
                WriteLocal(operands_.U2(), 4);
                WriteIncrement(static_cast<std::int16_t>(operands_.U2()));
            } else {
                WriteLocal(operands_.U1(), 2);
                WriteIncrement(static_cast<std::int8_t>(operands_.U1()));
            }
            return;
        }
        WriteShortOperand(row.operand_kinds, operands_.U2());
    }

    void WriteLength4(const OpcodeInfo& row) {
        if (row.operand_kinds == (kOperandConstant16 | kOperandCount)) return WriteReferenceAndCount();
        out_ += u"unknown(";
        for (int i = 0; i < 3; ++i) {
            if (i > 0) out_ += u' ';
            AppendHex(out_, operands_.U1(), 2);
        }
        out_ += u')';
    }

    // invokeinterface's reference and count, invokedynamic's reference (its two zero bytes are not
    // shown), goto_w's and jsr_w's target.
    void WriteLength5(const OpcodeInfo& row) {
        // For invokeinterface the trailing zero byte is left unread.
        switch (row.operand_kinds) {
            case kOperandConstant16 | kOperandCount: return WriteReferenceAndCount();
            case kOperandConstant16: return WriteConstant(operands_.U2(), 4);
            default: return WritePosition(static_cast<std::int32_t>(operands_.U4()));
        }
    }

    void WriteByteOperand(std::uint32_t kinds, std::uint8_t value) {
        switch (kinds) {
            case kOperandSignedByte: AppendDecimal(out_, static_cast<std::int8_t>(value)); break;
            case kOperandConstant8: WriteConstant(value, 2); break;
            case kOperandLocal8: WriteLocal(value, 2); break;
            case kOperandUnsignedByte: AppendDecimal(out_, value); break;
            case kOperandArrayType:
                out_ += u"atype:";
                // Operand 10 gives "atype:int"; 12 or more gives "atype:unknown".
                out_ += value < kArrayTypeNames.size() ? kArrayTypeNames[value] : u"unknown";
                break;
            default:
                out_ += u"unknown ";
                AppendHex(out_, value, 2);
                break;
        }
    }

    void WriteShortOperand(std::uint32_t kinds, std::uint16_t value) {
        switch (kinds) {
            case kOperandSignedShort: AppendDecimal(out_, static_cast<std::int16_t>(value)); break;
            case kOperandConstant16: WriteConstant(value, 4); break;
            case kOperandBranch16: WritePosition(static_cast<std::int16_t>(value)); break;
            case kOperandLocal16: WriteLocal(value, 4); break;
            default:
                out_ += u"unknown ";
                AppendHex(out_, value, 4);
                break;
        }
    }

    // The constant's value text; "invalid_cp." and the index when it has none, "cp." and the index
    // without a constant pool.
    void WriteConstant(std::uint16_t index, int digits) {
        // The digit count matters only in the fallback: without a pool, index 0x12 prints as
        // "cp.12" for a one-byte operand and "cp.0012" for a two-byte one.
        if (pool_ && AppendConstantValueText(out_, *pool_, index)) return;
        out_ += pool_ ? u"invalid_cp." : u"cp.";
        AppendHex(out_, index, digits);
    }

    void WriteReferenceAndCount() {
        WriteConstant(operands_.U2(), 4);
        out_ += u", ";
        AppendDecimal(out_, operands_.U1());
    }

    void WriteLocal(std::uint16_t index, int digits) {
        out_ += u"local.";
        AppendHex(out_, index, digits);
    }

    void WriteIncrement(std::int16_t value) {
        out_ += u", ";
        AppendDecimal(out_, value);
    }

    // A branch target in eight hexadecimal digits: the instruction's position plus the offset, as
    // a 32-bit value.
    void WriteTarget(std::int32_t offset) {
        // At position 0x10 an offset of -8 gives 00000008. The unsigned cast makes a negative sum
        // print as its two's complement bits instead of with a minus sign.
        AppendHex(out_, static_cast<std::uint32_t>(BranchTarget(instruction_.position, offset)), 8);
    }

    void WritePosition(std::int32_t offset) {
        out_ += u"pos.";
        WriteTarget(offset);
    }

    void WriteSwitch() {
        if (instruction_.bytes[0] == kOpTableSwitch) WriteTableSwitch();
        else WriteLookupSwitch();
    }

    // Reads through TableSwitch instead of operands_, because alignment padding precedes the
    // operands. Entry i is the target for key Low() + i, so keys 1 to 3 read "l: 1, h: 3, def:
    // pos.00000040, pos.(00000020, 00000028, 00000030)".
    void WriteTableSwitch() {
        TableSwitch table(instruction_);
        out_ += u"l: ";
        AppendDecimal(out_, table.Low());
        out_ += u", h: ";
        AppendDecimal(out_, table.High());
        out_ += u", def: ";
        WritePosition(table.DefaultOffset());
        out_ += u", pos.(";
        for (std::size_t i = 0; i < table.Count(); ++i) {
            if (i > 0) out_ += u", ";
            WriteTarget(table.Offset(i));
        }
        out_ += u')';
    }

    void WriteLookupSwitch() {
        LookupSwitch table(instruction_);
        out_ += u"def: ";
        WritePosition(table.DefaultOffset());
        // Keys are written beside their targets since they need not be consecutive, as in
        // "(key:pos).(5:00000020, 9:00000028)". With no pairs the last parentheses stay empty.
        out_ += u", (key:pos).(";
        for (std::size_t i = 0; i < table.Count(); ++i) {
            if (i > 0) out_ += u", ";
            AppendDecimal(out_, table.Key(i));
            out_ += u':';
            WriteTarget(table.Offset(i));
        }
        out_ += u')';
    }

    std::u16string& out_;
    const Instruction& instruction_;
    const ConstantPool* pool_;
    // The operand bytes, read in order; DecodeInstruction has checked that they are all there.
    ByteReader operands_;
};

}  // namespace

void AppendInstructionText(std::u16string& out, const Instruction& instruction, const ConstantPool* pool) {
    const OpcodeInfo& row = *instruction.row;
    if (instruction.Undefined()) {
        out += u"undefined opcode";
        return;
    }
    // The string may already hold text, so the column is measured from here, not from the start of
    // the string.
    std::size_t name_start = out.size();
    if (instruction.wide) out += u"wide ";
    out += row.mnemonic;
    if (row.length == 1) return;
    // The subtraction is unsigned, so kOperandColumn must be no smaller than the longest name,
    // counting "wide " where it applies: "wide iload" takes 10 of the column's characters.
    out.append(kOperandColumn - (out.size() - name_start), u' ');
    OperandWriter(out, instruction, pool).Write();
}

bool AppendInstructionText(std::u16string& out, std::span<const std::uint8_t> code, std::size_t position,
                           const ConstantPool* pool) {
    auto instruction = DecodeInstruction(code, position);
    // Nothing has been appended at this point, so a failed decode leaves the caller's string as it
    // was.
    if (!instruction) return false;
    AppendInstructionText(out, *instruction, pool);
    return true;
}

std::optional<std::u16string> InstructionText(std::span<const std::uint8_t> code, std::size_t position,
                                              const ConstantPool* pool) {
    std::u16string text;
    if (!AppendInstructionText(text, code, position, pool)) return std::nullopt;
    return text;
}

}  // namespace vel
