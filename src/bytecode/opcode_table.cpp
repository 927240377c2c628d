/*
 * Constant data that drives decoding, one row per opcode byte. The byte itself is the index, so a
 * row's place is its key: rows must stay in order, and unused opcodes still need one. A fixed
 * length counts the opcode too (iinc is 3: opcode, index, increment), while kLengthComputed sends
 * InstructionLength to its own code for the two switches and wide. kOperandLocal8 also decides
 * which opcodes wide may precede. Opcodes may share a reference name, as iload_0 to iload_3 share
 * "iload_<n>", and one name missing from the help data makes OpcodeReference reject the whole
 * load.
 */
#include "bytecode/opcode_table.h"

namespace vel {

namespace {

// Fills CB to FD; breakpoint, impdep1 and impdep2 have rows of their own with length 1, so they
// decode normally. The length value makes InstructionLength answer kUndefinedOpcode, and a walk
// that continues after faults then moves on by one byte. With no operand kinds, CanBeWidened is
// false, so the bytes C4 CB give kInvalidOperands for the wide at C4. The null reference name
// makes IndexOpcodes skip the opcode instead of failing the load; its record index stays -1 and
// RecordOrNoData gives the "no data" texts. The mnemonic is empty, not null, unlike the reference
// name.
constexpr OpcodeInfo kUndefinedRow = {kNoInstruction, kLocalNone, nullptr, u"", kLengthUndefined, 0};

}  // namespace

// instruction id, local variable type, reference name, mnemonic, length, operand kinds
const std::array<OpcodeInfo, 256> kOpcodeTable = {{
    {0x00, kLocalNone, "nop", u"nop", 1, 0},  // 00
    {0x01, kLocalNone, "aconst_null", u"aconst_null", 1, 0},  // 01
    {0x02, kLocalNone, "iconst_<i>", u"iconst_m1", 1, 0},  // 02
    {0x03, kLocalNone, "iconst_<i>", u"iconst_0", 1, 0},  // 03
    {0x04, kLocalNone, "iconst_<i>", u"iconst_1", 1, 0},  // 04
    {0x05, kLocalNone, "iconst_<i>", u"iconst_2", 1, 0},  // 05
    {0x06, kLocalNone, "iconst_<i>", u"iconst_3", 1, 0},  // 06
    {0x07, kLocalNone, "iconst_<i>", u"iconst_4", 1, 0},  // 07
    {0x08, kLocalNone, "iconst_<i>", u"iconst_5", 1, 0},  // 08
    {0x09, kLocalNone, "lconst_<l>", u"lconst_0", 1, 0},  // 09
    {0x0A, kLocalNone, "lconst_<l>", u"lconst_1", 1, 0},  // 0A
    {0x0B, kLocalNone, "fconst_<f>", u"fconst_0", 1, 0},  // 0B
    {0x0C, kLocalNone, "fconst_<f>", u"fconst_1", 1, 0},  // 0C
    {0x0D, kLocalNone, "fconst_<f>", u"fconst_2", 1, 0},  // 0D
    {0x0E, kLocalNone, "dconst_<d>", u"dconst_0", 1, 0},  // 0E
    {0x0F, kLocalNone, "dconst_<d>", u"dconst_1", 1, 0},  // 0F
    {0x10, kLocalNone, "bipush", u"bipush", 2, kOperandSignedByte},  // 10
    {0x11, kLocalNone, "sipush", u"sipush", 3, kOperandSignedShort},  // 11
    {0x12, kLocalNone, "ldc", u"ldc", 2, kOperandConstant8},  // 12
    {0x13, kLocalNone, "ldc_w", u"ldc_w", 3, kOperandConstant16},  // 13
    {0x14, kLocalNone, "ldc2_w", u"ldc2_w", 3, kOperandConstant16},  // 14
    {0x15, kLocalInt, "iload", u"iload", 2, kOperandLocal8},  // 15
    {0x16, kLocalLong, "lload", u"lload", 2, kOperandLocal8},  // 16
    {0x17, kLocalFloat, "fload", u"fload", 2, kOperandLocal8},  // 17
    {0x18, kLocalDouble, "dload", u"dload", 2, kOperandLocal8},  // 18
    {0x19, kLocalReference, "aload", u"aload", 2, kOperandLocal8},  // 19
    {0x1A, kLocalInt, "iload_<n>", u"iload_0", 1, 0},  // 1A
    {0x1B, kLocalInt, "iload_<n>", u"iload_1", 1, 0},  // 1B
    {0x1C, kLocalInt, "iload_<n>", u"iload_2", 1, 0},  // 1C
    {0x1D, kLocalInt, "iload_<n>", u"iload_3", 1, 0},  // 1D
    {0x1E, kLocalLong, "lload_<n>", u"lload_0", 1, 0},  // 1E
    {0x1F, kLocalLong, "lload_<n>", u"lload_1", 1, 0},  // 1F
    {0x20, kLocalLong, "lload_<n>", u"lload_2", 1, 0},  // 20
    {0x21, kLocalLong, "lload_<n>", u"lload_3", 1, 0},  // 21
    {0x22, kLocalFloat, "fload_<n>", u"fload_0", 1, 0},  // 22
    {0x23, kLocalFloat, "fload_<n>", u"fload_1", 1, 0},  // 23
    {0x24, kLocalFloat, "fload_<n>", u"fload_2", 1, 0},  // 24
    {0x25, kLocalFloat, "fload_<n>", u"fload_3", 1, 0},  // 25
    {0x26, kLocalDouble, "dload_<n>", u"dload_0", 1, 0},  // 26
    {0x27, kLocalDouble, "dload_<n>", u"dload_1", 1, 0},  // 27
    {0x28, kLocalDouble, "dload_<n>", u"dload_2", 1, 0},  // 28
    {0x29, kLocalDouble, "dload_<n>", u"dload_3", 1, 0},  // 29
    {0x2A, kLocalReference, "aload_<n>", u"aload_0", 1, 0},  // 2A
    {0x2B, kLocalReference, "aload_<n>", u"aload_1", 1, 0},  // 2B
    {0x2C, kLocalReference, "aload_<n>", u"aload_2", 1, 0},  // 2C
    {0x2D, kLocalReference, "aload_<n>", u"aload_3", 1, 0},  // 2D
    {0x2E, kLocalNone, "iaload", u"iaload", 1, 0},  // 2E
    {0x2F, kLocalNone, "laload", u"laload", 1, 0},  // 2F
    {0x30, kLocalNone, "faload", u"faload", 1, 0},  // 30
    {0x31, kLocalNone, "daload", u"daload", 1, 0},  // 31
    {0x32, kLocalNone, "aaload", u"aaload", 1, 0},  // 32
    {0x33, kLocalNone, "baload", u"baload", 1, 0},  // 33
    {0x34, kLocalNone, "caload", u"caload", 1, 0},  // 34
    {0x35, kLocalNone, "saload", u"saload", 1, 0},  // 35
    {0x36, kLocalInt, "istore", u"istore", 2, kOperandLocal8},  // 36
    {0x37, kLocalLong, "lstore", u"lstore", 2, kOperandLocal8},  // 37
    {0x38, kLocalFloat, "fstore", u"fstore", 2, kOperandLocal8},  // 38
    {0x39, kLocalDouble, "dstore", u"dstore", 2, kOperandLocal8},  // 39
    {0x3A, kLocalReference, "astore", u"astore", 2, kOperandLocal8},  // 3A
    {0x3B, kLocalInt, "istore_<n>", u"istore_0", 1, 0},  // 3B
    {0x3C, kLocalInt, "istore_<n>", u"istore_1", 1, 0},  // 3C
    {0x3D, kLocalInt, "istore_<n>", u"istore_2", 1, 0},  // 3D
    {0x3E, kLocalInt, "istore_<n>", u"istore_3", 1, 0},  // 3E
    {0x3F, kLocalLong, "lstore_<n>", u"lstore_0", 1, 0},  // 3F
    {0x40, kLocalLong, "lstore_<n>", u"lstore_1", 1, 0},  // 40
    {0x41, kLocalLong, "lstore_<n>", u"lstore_2", 1, 0},  // 41
    {0x42, kLocalLong, "lstore_<n>", u"lstore_3", 1, 0},  // 42
    {0x43, kLocalFloat, "fstore_<n>", u"fstore_0", 1, 0},  // 43
    {0x44, kLocalFloat, "fstore_<n>", u"fstore_1", 1, 0},  // 44
    {0x45, kLocalFloat, "fstore_<n>", u"fstore_2", 1, 0},  // 45
    {0x46, kLocalFloat, "fstore_<n>", u"fstore_3", 1, 0},  // 46
    {0x47, kLocalDouble, "dstore_<n>", u"dstore_0", 1, 0},  // 47
    {0x48, kLocalDouble, "dstore_<n>", u"dstore_1", 1, 0},  // 48
    {0x49, kLocalDouble, "dstore_<n>", u"dstore_2", 1, 0},  // 49
    {0x4A, kLocalDouble, "dstore_<n>", u"dstore_3", 1, 0},  // 4A
    {0x4B, kLocalReference, "astore_<n>", u"astore_0", 1, 0},  // 4B
    {0x4C, kLocalReference, "astore_<n>", u"astore_1", 1, 0},  // 4C
    {0x4D, kLocalReference, "astore_<n>", u"astore_2", 1, 0},  // 4D
    {0x4E, kLocalReference, "astore_<n>", u"astore_3", 1, 0},  // 4E
    {0x4F, kLocalNone, "iastore", u"iastore", 1, 0},  // 4F
    {0x50, kLocalNone, "lastore", u"lastore", 1, 0},  // 50
    {0x51, kLocalNone, "fastore", u"fastore", 1, 0},  // 51
    {0x52, kLocalNone, "dastore", u"dastore", 1, 0},  // 52
    {0x53, kLocalNone, "aastore", u"aastore", 1, 0},  // 53
    {0x54, kLocalNone, "bastore", u"bastore", 1, 0},  // 54
    {0x55, kLocalNone, "castore", u"castore", 1, 0},  // 55
    {0x56, kLocalNone, "sastore", u"sastore", 1, 0},  // 56
    {0x57, kLocalNone, "pop", u"pop", 1, 0},  // 57
    {0x58, kLocalNone, "pop2", u"pop2", 1, 0},  // 58
    {0x59, kLocalNone, "dup", u"dup", 1, 0},  // 59
    {0x5A, kLocalNone, "dup_x1", u"dup_x1", 1, 0},  // 5A
    {0x5B, kLocalNone, "dup_x2", u"dup_x2", 1, 0},  // 5B
    {0x5C, kLocalNone, "dup2", u"dup2", 1, 0},  // 5C
    {0x5D, kLocalNone, "dup2_x1", u"dup2_x1", 1, 0},  // 5D
    {0x5E, kLocalNone, "dup2_x2", u"dup2_x2", 1, 0},  // 5E
    {0x5F, kLocalNone, "swap", u"swap", 1, 0},  // 5F
    {0x60, kLocalNone, "iadd", u"iadd", 1, 0},  // 60
    {0x61, kLocalNone, "ladd", u"ladd", 1, 0},  // 61
    {0x62, kLocalNone, "fadd", u"fadd", 1, 0},  // 62
    {0x63, kLocalNone, "dadd", u"dadd", 1, 0},  // 63
    {0x64, kLocalNone, "isub", u"isub", 1, 0},  // 64
    {0x65, kLocalNone, "lsub", u"lsub", 1, 0},  // 65
    {0x66, kLocalNone, "fsub", u"fsub", 1, 0},  // 66
    {0x67, kLocalNone, "dsub", u"dsub", 1, 0},  // 67
    {0x68, kLocalNone, "imul", u"imul", 1, 0},  // 68
    {0x69, kLocalNone, "lmul", u"lmul", 1, 0},  // 69
    {0x6A, kLocalNone, "fmul", u"fmul", 1, 0},  // 6A
    {0x6B, kLocalNone, "dmul", u"dmul", 1, 0},  // 6B
    {0x6C, kLocalNone, "idiv", u"idiv", 1, 0},  // 6C
    {0x6D, kLocalNone, "ldiv", u"ldiv", 1, 0},  // 6D
    {0x6E, kLocalNone, "fdiv", u"fdiv", 1, 0},  // 6E
    {0x6F, kLocalNone, "ddiv", u"ddiv", 1, 0},  // 6F
    {0x70, kLocalNone, "irem", u"irem", 1, 0},  // 70
    {0x71, kLocalNone, "lrem", u"lrem", 1, 0},  // 71
    {0x72, kLocalNone, "frem", u"frem", 1, 0},  // 72
    {0x73, kLocalNone, "drem", u"drem", 1, 0},  // 73
    {0x74, kLocalNone, "ineg", u"ineg", 1, 0},  // 74
    {0x75, kLocalNone, "lneg", u"lneg", 1, 0},  // 75
    {0x76, kLocalNone, "fneg", u"fneg", 1, 0},  // 76
    {0x77, kLocalNone, "dneg", u"dneg", 1, 0},  // 77
    {0x78, kLocalNone, "ishl", u"ishl", 1, 0},  // 78
    {0x79, kLocalNone, "lshl", u"lshl", 1, 0},  // 79
    {0x7A, kLocalNone, "ishr", u"ishr", 1, 0},  // 7A
    {0x7B, kLocalNone, "lshr", u"lshr", 1, 0},  // 7B
    {0x7C, kLocalNone, "iushr", u"iushr", 1, 0},  // 7C
    {0x7D, kLocalNone, "lushr", u"lushr", 1, 0},  // 7D
    {0x7E, kLocalNone, "iand", u"iand", 1, 0},  // 7E
    {0x7F, kLocalNone, "land", u"land", 1, 0},  // 7F
    {0x80, kLocalNone, "ior", u"ior", 1, 0},  // 80
    {0x81, kLocalNone, "lor", u"lor", 1, 0},  // 81
    {0x82, kLocalNone, "ixor", u"ixor", 1, 0},  // 82
    {0x83, kLocalNone, "lxor", u"lxor", 1, 0},  // 83
    {0x84, kLocalInt, "iinc", u"iinc", 3, kOperandLocal8 | kOperandIncrement},  // 84
    {0x85, kLocalNone, "i2l", u"i2l", 1, 0},  // 85
    {0x86, kLocalNone, "i2f", u"i2f", 1, 0},  // 86
    {0x87, kLocalNone, "i2d", u"i2d", 1, 0},  // 87
    {0x88, kLocalNone, "l2i", u"l2i", 1, 0},  // 88
    {0x89, kLocalNone, "l2f", u"l2f", 1, 0},  // 89
    {0x8A, kLocalNone, "l2d", u"l2d", 1, 0},  // 8A
    {0x8B, kLocalNone, "f2i", u"f2i", 1, 0},  // 8B
    {0x8C, kLocalNone, "f2l", u"f2l", 1, 0},  // 8C
    {0x8D, kLocalNone, "f2d", u"f2d", 1, 0},  // 8D
    {0x8E, kLocalNone, "d2i", u"d2i", 1, 0},  // 8E
    {0x8F, kLocalNone, "d2l", u"d2l", 1, 0},  // 8F
    {0x90, kLocalNone, "d2f", u"d2f", 1, 0},  // 90
    {0x91, kLocalNone, "i2b", u"i2b", 1, 0},  // 91
    {0x92, kLocalNone, "i2c", u"i2c", 1, 0},  // 92
    {0x93, kLocalNone, "i2s", u"i2s", 1, 0},  // 93
    {0x94, kLocalNone, "lcmp", u"lcmp", 1, 0},  // 94
    {0x95, kLocalNone, "fcmp<op>", u"fcmpl", 1, 0},  // 95
    {0x96, kLocalNone, "fcmp<op>", u"fcmpg", 1, 0},  // 96
    {0x97, kLocalNone, "dcmp<op>", u"dcmpl", 1, 0},  // 97
    {0x98, kLocalNone, "dcmp<op>", u"dcmpg", 1, 0},  // 98
    {0x99, kLocalNone, "if<cond>", u"ifeq", 3, kOperandBranch16},  // 99
    {0x9A, kLocalNone, "if<cond>", u"ifne", 3, kOperandBranch16},  // 9A
    {0x9B, kLocalNone, "if<cond>", u"iflt", 3, kOperandBranch16},  // 9B
    {0x9C, kLocalNone, "if<cond>", u"ifge", 3, kOperandBranch16},  // 9C
    {0x9D, kLocalNone, "if<cond>", u"ifgt", 3, kOperandBranch16},  // 9D
    {0x9E, kLocalNone, "if<cond>", u"ifle", 3, kOperandBranch16},  // 9E
    {0x9F, kLocalNone, "if_icmp<cond>", u"if_icmpeq", 3, kOperandBranch16},  // 9F
    {0xA0, kLocalNone, "if_icmp<cond>", u"if_icmpne", 3, kOperandBranch16},  // A0
    {0xA1, kLocalNone, "if_icmp<cond>", u"if_icmplt", 3, kOperandBranch16},  // A1
    {0xA2, kLocalNone, "if_icmp<cond>", u"if_icmpge", 3, kOperandBranch16},  // A2
    {0xA3, kLocalNone, "if_icmp<cond>", u"if_icmpgt", 3, kOperandBranch16},  // A3
    {0xA4, kLocalNone, "if_icmp<cond>", u"if_icmple", 3, kOperandBranch16},  // A4
    {0xA5, kLocalNone, "if_acmp<cond>", u"if_acmpeq", 3, kOperandBranch16},  // A5
    {0xA6, kLocalNone, "if_acmp<cond>", u"if_acmpne", 3, kOperandBranch16},  // A6
    {0xA7, kLocalNone, "goto", u"goto", 3, kOperandBranch16},  // A7
    {0xA8, kLocalNone, "jsr", u"jsr", 3, kOperandBranch16},  // A8
    {0xA9, kLocalNone, "ret", u"ret", 2, kOperandLocal8},  // A9
    {0xAA, kLocalNone, "tableswitch", u"tableswitch", kLengthComputed, 0},  // AA
    {0xAB, kLocalNone, "lookupswitch", u"lookupswitch", kLengthComputed, 0},  // AB
    {0xAC, kLocalNone, "ireturn", u"ireturn", 1, 0},  // AC
    {0xAD, kLocalNone, "lreturn", u"lreturn", 1, 0},  // AD
    {0xAE, kLocalNone, "freturn", u"freturn", 1, 0},  // AE
    {0xAF, kLocalNone, "dreturn", u"dreturn", 1, 0},  // AF
    {0xB0, kLocalNone, "areturn", u"areturn", 1, 0},  // B0
    {0xB1, kLocalNone, "return", u"return", 1, 0},  // B1
    {0xB2, kLocalNone, "getstatic", u"getstatic", 3, kOperandConstant16},  // B2
    {0xB3, kLocalNone, "putstatic", u"putstatic", 3, kOperandConstant16},  // B3
    {0xB4, kLocalNone, "getfield", u"getfield", 3, kOperandConstant16},  // B4
    {0xB5, kLocalNone, "putfield", u"putfield", 3, kOperandConstant16},  // B5
    {0xB6, kLocalNone, "invokevirtual", u"invokevirtual", 3, kOperandConstant16},  // B6
    {0xB7, kLocalNone, "invokespecial", u"invokespecial", 3, kOperandConstant16},  // B7
    {0xB8, kLocalNone, "invokestatic", u"invokestatic", 3, kOperandConstant16},  // B8
    {0xB9, kLocalNone, "invokeinterface", u"invokeinterface", 5, kOperandConstant16 | kOperandCount},  // B9
    {0xBA, kLocalNone, "invokedynamic", u"invokedynamic", 5, kOperandConstant16},  // BA
    {0xBB, kLocalNone, "new", u"new", 3, kOperandConstant16},  // BB
    {0xBC, kLocalNone, "newarray", u"newarray", 2, kOperandArrayType},  // BC
    {0xBD, kLocalNone, "anewarray", u"anewarray", 3, kOperandConstant16},  // BD
    {0xBE, kLocalNone, "arraylength", u"arraylength", 1, 0},  // BE
    {0xBF, kLocalNone, "athrow", u"athrow", 1, 0},  // BF
    {0xC0, kLocalNone, "checkcast", u"checkcast", 3, kOperandConstant16},  // C0
    {0xC1, kLocalNone, "instanceof", u"instanceof", 3, kOperandConstant16},  // C1
    {0xC2, kLocalNone, "monitorenter", u"monitorenter", 1, 0},  // C2
    {0xC3, kLocalNone, "monitorexit", u"monitorexit", 1, 0},  // C3
    {0xC4, kLocalNone, "wide", u"wide", kLengthComputed, 0},  // C4
    {0xC5, kLocalNone, "multianewarray", u"multianewarray", 4, kOperandConstant16 | kOperandCount},  // C5
    {0xC6, kLocalNone, "ifnull", u"ifnull", 3, kOperandBranch16},  // C6
    {0xC7, kLocalNone, "ifnonnull", u"ifnonnull", 3, kOperandBranch16},  // C7
    {0xC8, kLocalNone, "goto_w", u"goto_w", 5, kOperandBranch32},  // C8
    {0xC9, kLocalNone, "jsr_w", u"jsr_w", 5, kOperandBranch32},  // C9
    {0xCA, kLocalNone, nullptr, u"breakpoint", 1, 0},  // CA
    kUndefinedRow,  // CB
    kUndefinedRow,  // CC
    kUndefinedRow,  // CD
    kUndefinedRow,  // CE
    kUndefinedRow,  // CF
    kUndefinedRow,  // D0
    kUndefinedRow,  // D1
    kUndefinedRow,  // D2
    kUndefinedRow,  // D3
    kUndefinedRow,  // D4
    kUndefinedRow,  // D5
    kUndefinedRow,  // D6
    kUndefinedRow,  // D7
    kUndefinedRow,  // D8
    kUndefinedRow,  // D9
    kUndefinedRow,  // DA
    kUndefinedRow,  // DB
    kUndefinedRow,  // DC
    kUndefinedRow,  // DD
    kUndefinedRow,  // DE
    kUndefinedRow,  // DF
    kUndefinedRow,  // E0
    kUndefinedRow,  // E1
    kUndefinedRow,  // E2
    kUndefinedRow,  // E3
    kUndefinedRow,  // E4
    kUndefinedRow,  // E5
    kUndefinedRow,  // E6
    kUndefinedRow,  // E7
    kUndefinedRow,  // E8
    kUndefinedRow,  // E9
    kUndefinedRow,  // EA
    kUndefinedRow,  // EB
    kUndefinedRow,  // EC
    kUndefinedRow,  // ED
    kUndefinedRow,  // EE
    kUndefinedRow,  // EF
    kUndefinedRow,  // F0
    kUndefinedRow,  // F1
    kUndefinedRow,  // F2
    kUndefinedRow,  // F3
    kUndefinedRow,  // F4
    kUndefinedRow,  // F5
    kUndefinedRow,  // F6
    kUndefinedRow,  // F7
    kUndefinedRow,  // F8
    kUndefinedRow,  // F9
    kUndefinedRow,  // FA
    kUndefinedRow,  // FB
    kUndefinedRow,  // FC
    kUndefinedRow,  // FD
    {kIdImpdep1, kLocalNone, nullptr, u"impdep1", 1, 0},  // FE
    {kIdImpdep2, kLocalNone, nullptr, u"impdep2", 1, 0},  // FF
}};

}  // namespace vel
