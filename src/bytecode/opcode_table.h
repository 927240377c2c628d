#pragma once
// The opcode table: one row for each of the 256 byte values. Everything that looks at bytecode (the
// disassembly text, the opcode help, the code listing and patch editor, the references search and
// the debug-info restoration) reads instructions through this table.

#include <array>
#include <cstdint>
#include <string_view>

namespace vel {

// The type of the local variable that a load, a store or iinc uses.
enum LocalVariableType : int {
    kLocalReference = 0,
    kLocalDouble = 1,
    kLocalFloat = 2,
    kLocalInt = 3,
    kLocalLong = 4,
    kLocalNone = 5,
};

// Instruction ids that are not the opcode itself. The restoration switches on the id and reads
// kNoInstruction as "no instruction here".
inline constexpr int kIdImpdep1 = 203;
inline constexpr int kIdImpdep2 = 204;
inline constexpr int kNoInstruction = 205;

// The length column's two non-lengths: computed from the operands (tableswitch, lookupswitch,
// wide), and undefined opcode.
inline constexpr int kLengthComputed = -1;
inline constexpr int kLengthUndefined = -2;

// Operand kinds: what the bytes after the opcode mean. A row's operand kinds are a set of these.
inline constexpr std::uint32_t kOperandSignedByte = 0x1;       // bipush: s1 immediate
inline constexpr std::uint32_t kOperandSignedShort = 0x2;      // sipush: s2 immediate
inline constexpr std::uint32_t kOperandConstant8 = 0x4;        // ldc: u1 constant pool index
inline constexpr std::uint32_t kOperandConstant16 = 0x8;       // u2 constant pool index
inline constexpr std::uint32_t kOperandBranch16 = 0x10;        // s2 offset from the instruction
inline constexpr std::uint32_t kOperandLocal8 = 0x20;          // u1 local index (u2 after wide)
inline constexpr std::uint32_t kOperandUnsignedByte = 0x40;    // u1 immediate; in no row
inline constexpr std::uint32_t kOperandArrayType = 0x80;       // newarray: u1 array type code
inline constexpr std::uint32_t kOperandBranch32 = 0x100;       // s4 offset from the instruction
inline constexpr std::uint32_t kOperandLocal16 = 0x200;        // u2 local index; in no row
inline constexpr std::uint32_t kOperandIncrement = 0x10000;    // iinc: s1 constant (s2 after wide)
inline constexpr std::uint32_t kOperandCount = 0x400000;       // u1 count after a u2 constant index

struct OpcodeInfo {
    int instruction_id;
    LocalVariableType local_type;
    // The name under which the opcode help files this instruction; null when it has none.
    const char* reference_name;
    // Shown in disassembly; empty for an undefined byte.
    std::u16string_view mnemonic;
    // 1 to 5 bytes, kLengthComputed or kLengthUndefined.
    int length;
    std::uint32_t operand_kinds;
};

extern const std::array<OpcodeInfo, 256> kOpcodeTable;

inline const OpcodeInfo& OpcodeRow(std::uint8_t opcode) { return kOpcodeTable[opcode]; }

// The opcodes that the decoder, the straight-line rule, the code relocation and the verifier treat
// by their own rules.
inline constexpr std::uint8_t kOpNop = 0x00;
inline constexpr std::uint8_t kOpIstore = 0x36;   // the first of the stores into a local
inline constexpr std::uint8_t kOpAstore3 = 0x4E;  // the last of them
inline constexpr std::uint8_t kOpIinc = 0x84;
inline constexpr std::uint8_t kOpIfeq = 0x99;     // the first of the conditional branches
inline constexpr std::uint8_t kOpIfAcmpne = 0xA6; // the last of the first run of them
inline constexpr std::uint8_t kOpJsr = 0xA8;
inline constexpr std::uint8_t kOpGoto = 0xA7;
inline constexpr std::uint8_t kOpRet = 0xA9;
inline constexpr std::uint8_t kOpTableSwitch = 0xAA;
inline constexpr std::uint8_t kOpLookupSwitch = 0xAB;
inline constexpr std::uint8_t kOpIreturn = 0xAC;  // the first of the six returns
inline constexpr std::uint8_t kOpReturn = 0xB1;   // the last of them
inline constexpr std::uint8_t kOpAthrow = 0xBF;
inline constexpr std::uint8_t kOpNew = 0xBB;
inline constexpr std::uint8_t kOpWide = 0xC4;
inline constexpr std::uint8_t kOpIfnull = 0xC6;
inline constexpr std::uint8_t kOpIfnonnull = 0xC7;
inline constexpr std::uint8_t kOpGotoW = 0xC8;
inline constexpr std::uint8_t kOpJsrW = 0xC9;

inline bool IsJsr(std::uint8_t opcode) { return opcode == kOpJsr || opcode == kOpJsrW; }
// istore to astore_3: the instructions that store into a local (iinc and ret are not counted).
inline bool IsLocalStore(std::uint8_t opcode) { return opcode >= kOpIstore && opcode <= kOpAstore3; }

// goto, goto_w, ret and the six returns: after them the code does not fall through to the next
// instruction. (athrow and the switches are not counted; ret behind wide is the wide opcode.)
inline bool EndsStraightLine(std::uint8_t opcode) {
    return opcode == kOpGoto || opcode == kOpGotoW || opcode == kOpRet || (opcode >= kOpIreturn && opcode <= kOpReturn);
}

}  // namespace vel
