/*
 * Applies one instruction to a frame in place, popping operands with type checks and pushing
 * results, and refuses by throwing with a reason in the verifier's words. Run first tries a table
 * of effects for purely primitive opcodes, then opcode ranges, then a switch. The handlers share a
 * few stack and local helpers that keep one layout: a long or double is its type word followed by
 * a Top word, above it on the stack or in the next local. Nothing here follows a jump or builds a
 * handler's frame; a branch only pops its condition.
 */
#include "verify/instruction_semantics.h"

#include <algorithm>
#include <array>
#include <string>

#include "model/constant_pool.h"
#include "verify/verify_failure.h"

namespace vel {
namespace {

// Opcodes with rules of their own (the others go through kSimpleEffects).
enum Op : std::uint8_t {
    // The values must stay the JVM's opcode numbers, since they also serve as ends of ranges in
    // Run and as bases to subtract from when a handler works out a type or a table index.
    kAconstNull = 0x01, kLdc = 0x12, kLdcW = 0x13, kLdc2W = 0x14,
    kIload = 0x15, kLload = 0x16, kFload = 0x17, kDload = 0x18, kAload = 0x19,
    kIload0 = 0x1A, kAload3 = 0x2D,
    kIaload = 0x2E, kLaload = 0x2F, kFaload = 0x30, kDaload = 0x31, kAaload = 0x32, kBaload = 0x33,
    kCaload = 0x34, kSaload = 0x35,
    kIstore = 0x36, kAstore = 0x3A, kIstore0 = 0x3B, kAstore3 = 0x4E,
    kIastore = 0x4F, kLastore = 0x50, kFastore = 0x51, kDastore = 0x52, kAastore = 0x53, kBastore = 0x54,
    kCastore = 0x55, kSastore = 0x56,
    kPop = 0x57, kPop2 = 0x58, kDup = 0x59, kDupX1 = 0x5A, kDupX2 = 0x5B, kDup2 = 0x5C, kDup2X1 = 0x5D,
    kDup2X2 = 0x5E, kSwap = 0x5F,
    kIinc = 0x84,
    kIfAcmpeq = 0xA5, kIfAcmpne = 0xA6, kJsr = 0xA8, kRet = 0xA9,
    kIreturnOp = 0xAC, kLreturn = 0xAD, kFreturn = 0xAE, kDreturn = 0xAF, kAreturn = 0xB0, kReturnOp = 0xB1,
    kGetstatic = 0xB2, kPutstatic = 0xB3, kGetfield = 0xB4, kPutfield = 0xB5,
    kInvokevirtual = 0xB6, kInvokespecial = 0xB7, kInvokestatic = 0xB8, kInvokeinterface = 0xB9,
    kInvokedynamic = 0xBA, kNew = 0xBB, kNewarray = 0xBC, kAnewarray = 0xBD, kArraylength = 0xBE,
    kAthrow = 0xBF, kCheckcast = 0xC0, kInstanceof = 0xC1, kMonitorenter = 0xC2, kMonitorexit = 0xC3,
    kMultianewarray = 0xC5, kIfnull = 0xC6, kIfnonnull = 0xC7, kJsrW = 0xC9,
};

// The opcodes that only take and give primitive values, as "operands>results" with I, J, F and D
// (operands deepest first). Null for the others.
constexpr std::array<const char*, 256> MakeSimpleEffects() {
    std::array<const char*, 256> e{};
    // An effect of ">" alone differs from null: the opcode is handled by the table, with nothing
    // popped or pushed.
    e[0x00] = ">";  // nop
    for (int op = 0x02; op <= 0x08; ++op) e[op] = ">I";
    e[0x09] = e[0x0A] = ">J";
    e[0x0B] = e[0x0C] = e[0x0D] = ">F";
    e[0x0E] = e[0x0F] = ">D";
    e[0x10] = e[0x11] = ">I";
    const char* binary[4] = {"II>I", "JJ>J", "FF>F", "DD>D"};
    const char* unary[4] = {"I>I", "J>J", "F>F", "D>D"};
    // Each arithmetic family is four opcodes in the order int, long, float, double. Base 0x64
    // (sub) with i = 2 gives 0x66, fsub, with "FF>F".
    for (int i = 0; i < 4; ++i) {
        for (int base : {0x60, 0x64, 0x68, 0x6C, 0x70}) e[base + i] = binary[i];  // add sub mul div rem
        e[0x74 + i] = unary[i];                                                  // neg
    }
    e[0x78] = e[0x7A] = e[0x7C] = "II>I";  // ishl ishr iushr
    // The shift count is an int even for a long, and it lies on top.
    e[0x79] = e[0x7B] = e[0x7D] = "JI>J";  // lshl lshr lushr
    e[0x7E] = e[0x80] = e[0x82] = "II>I";  // iand ior ixor
    e[0x7F] = e[0x81] = e[0x83] = "JJ>J";  // land lor lxor
    const char* conversions[] = {"I>J", "I>F", "I>D", "J>I", "J>F", "J>D", "F>I", "F>J",
                                 "F>D", "D>I", "D>J", "D>F", "I>I", "I>I", "I>I"};
    // The strings follow opcode order: 0x85 + 3 is 0x88, l2i, with "J>I". The last three narrow an
    // int, which stays an Integer to the verifier.
    for (int i = 0; i < 15; ++i) e[0x85 + i] = conversions[i];  // i2l .. i2s
    e[0x94] = "JJ>I";                                           // lcmp
    e[0x95] = e[0x96] = "FF>I";
    e[0x97] = e[0x98] = "DD>I";
    for (int op = 0x99; op <= 0x9E; ++op) e[op] = "I>";  // ifeq .. ifle
    for (int op = 0x9F; op <= 0xA4; ++op) e[op] = "II>";  // if_icmpeq .. if_icmple
    e[0xA7] = e[0xC8] = ">";                              // goto goto_w
    e[0xAA] = e[0xAB] = "I>";                             // the switches
    return e;
}
constexpr std::array<const char*, 256> kSimpleEffects = MakeSimpleEffects();

// The default is needed for more than 'I': the array handlers pass 'B', 'C' and 'S' too, and those
// values are Integer on the stack.
VType PrimitiveOfCode(char code) {
    switch (code) {
        case 'J': return VType::Long();
        case 'F': return VType::Float();
        case 'D': return VType::Double();
        default: return VType::Integer();
    }
}

// A field, method or dynamic entry of the pool, taken apart. class_name stays empty for the two
// dynamic kinds, whose first index is a bootstrap method and not a class.
struct MemberRef {
    std::uint8_t tag = 0;
    std::string_view class_name;
    std::string_view name;
    std::string_view descriptor;
};

// Lives for one instruction and owns nothing but references, so what it changes in the frame is
// changed for the caller. The helpers come first; the Run methods below are built from them.
class Executor {
public:
    Executor(MethodContext& context, const CodeLayout& layout, const Instruction& instruction, FrameState& frame)
        : context_(context), lattice_(context.lattice), layout_(layout), instruction_(instruction), frame_(frame) {}

    void Run();

private:
    [[noreturn]] void Fail(std::string reason) const { Refuse(instruction_.position, std::move(reason)); }
    // The reason with the instruction named, as the JVM says it for array and field operands.
    [[noreturn]] void FailIn(const std::string& reason) const {
        std::string name;
        for (char16_t c : instruction_.row->mnemonic) name += static_cast<char>(c);
        Fail(reason + " in " + name);
    }

    void Push(VType type) {
        // The limit is counted in words: with max_stack 3 and two words in use, an int still fits
        // but a long does not.
        const std::size_t words = type.IsWide() ? 2 : 1;
        if (frame_.stack.size() + words > context_.max_stack) Fail("Operand stack overflow");
        frame_.stack.push_back(type);
        if (type.IsWide()) frame_.stack.push_back(VType::Top());
    }
    VType PopWord() {
        if (frame_.stack.empty()) Fail("Operand stack underflow");
        VType top = frame_.stack.back();
        frame_.stack.pop_back();
        return top;
    }
    // Pops a value that must be assignable to `expected`; gives the value popped.
    VType Pop(VType expected) {
        // The Top word of a wide value lies above its type word, so it comes off first. The type
        // must match exactly, as a long or double has no subtypes.
        if (expected.IsWide()) {
            if (frame_.stack.size() < 2) Fail("Operand stack underflow");
            const VType second = PopWord();
            const VType value = PopWord();
            if (second.kind != TypeKind::kTop || value != expected) Fail("Bad type on operand stack");
            return value;
        }
        const VType value = PopWord();
        // Top is refused by name, so that the upper half of a long or double cannot be taken for a
        // value of one word.
        if (!lattice_.IsAssignable(value, expected) || value.kind == TypeKind::kTop) Fail("Bad type on operand stack");
        return value;
    }
    // Lets uninitialized objects through, which RunInit depends on for its receiver. PopObject
    // below is the stricter form.
    VType PopReference() {
        const VType value = PopWord();
        if (!value.IsReference()) Fail("Bad type on operand stack");
        return value;
    }
    // An initialized object or null: what the comparisons, monitors, athrow and the casts take.
    VType PopObject() {
        const VType value = PopWord();
        if (value.kind != TypeKind::kNull && value.kind != TypeKind::kReference) Fail("Bad type on operand stack");
        return value;
    }
    // Keys must rise strictly, so a duplicate is refused as well. A switch with no key or one key
    // has nothing to compare.
    void CheckLookupSwitchKeys() const {
        LookupSwitch lookup(instruction_);
        for (std::size_t i = 1; i < lookup.Count(); ++i) {
            if (lookup.Key(i - 1) >= lookup.Key(i)) Fail("Bad lookupswitch instruction");
        }
    }
    VType PopCategory1() {
        const VType value = PopWord();
        if (!value.IsCategory1()) Fail("Bad type on operand stack");
        return value;
    }
    // The top `count` words, deepest first, checked to hold whole values.
    std::vector<VType> PopWords(std::size_t count) {
        if (frame_.stack.size() < count) Fail("Operand stack underflow");
        std::vector<VType> words(frame_.stack.end() - static_cast<std::ptrdiff_t>(count), frame_.stack.end());
        frame_.stack.resize(frame_.stack.size() - count);
        // Both ends of the cut are checked. {Long, Top} and {Integer, Integer} pass, but {Top,
        // Integer} is refused, because its first word is the upper half of a long or double left
        // behind on the stack.
        for (std::size_t i = 0; i < count; ++i) {
            const bool second_half = words[i].kind == TypeKind::kTop;
            const bool starts_wide = words[i].IsWide();
            if (second_half && (i == 0 || !words[i - 1].IsWide())) Fail("Bad type on operand stack");
            if (starts_wide && (i + 1 == count || words[i + 1].kind != TypeKind::kTop)) Fail("Bad type on operand stack");
        }
        return words;
    }
    // Takes words as PopWords gives them, with the Top halves included, so it must not add any as
    // Push does.
    void PushWords(const std::vector<VType>& words) {
        if (frame_.stack.size() + words.size() > context_.max_stack) Fail("Operand stack overflow");
        frame_.stack.insert(frame_.stack.end(), words.begin(), words.end());
    }

    std::size_t LocalIndex() const {
        if (auto index = LocalVariableIndex(instruction_)) return *index;
        return 0;
    }
    // A wide value needs index + 1 too: with four locals, a long at 3 fails because 3 + 2 is more
    // than 4.
    void CheckLocal(std::size_t index, std::size_t words) const {
        if (index + words > frame_.locals.size()) Fail("Local variable table overflow");
    }
    void Load(std::size_t index, VType type) {
        CheckLocal(index, type.IsWide() ? 2 : 1);
        // Testing the first word is enough for a wide value, since Store clears that word whenever
        // its second half is overwritten.
        if (frame_.locals[index] != type) Fail("Bad local variable type");
        Push(type);
    }
    void Store(std::size_t index, VType type) {
        CheckLocal(index, type.IsWide() ? 2 : 1);
        // Writing into the second half of a wide value destroys the whole of it. With a long in
        // locals 1 and 2, istore_2 turns local 1 into Top, and a later lload_1 is refused.
        // Overwriting the first half needs no such step, as the second word is Top already.
        if (index > 0 && frame_.locals[index - 1].IsWide()) frame_.locals[index - 1] = VType::Top();
        frame_.locals[index] = type;
        if (type.IsWide()) frame_.locals[index + 1] = VType::Top();
    }

    void RunSimple(std::string_view effect);
    void RunLoad(std::uint8_t opcode);
    void RunStore(std::uint8_t opcode);
    void RunArrayLoad(std::uint8_t opcode);
    void RunArrayStore(std::uint8_t opcode);
    void RunStackOp(std::uint8_t opcode);
    void RunLdc(std::uint8_t opcode);
    void RunReturn(std::uint8_t opcode);
    void RunField(std::uint8_t opcode);
    void RunInvoke(std::uint8_t opcode);
    void RunInit(const MemberRef& ref, VType receiver);
    void RunNew();
    void RunNewArray(std::uint8_t opcode);
    void RunSubroutine(std::uint8_t opcode);

    VType ClassOperand(std::size_t index) const {
        auto name = ClassNameAt(context_.pool, index);
        if (!name) Fail("Illegal type at constant pool entry " + std::to_string(index));
        return lattice_.Reference(*name);
    }
    MemberRef MemberAt(std::size_t index) const;
    VType FieldType(std::string_view descriptor) const {
        std::size_t position = 0;
        auto type = lattice_.ParseFieldType(descriptor, position);
        // The position test refuses text after a valid type, such as "II".
        if (!type || position != descriptor.size()) Fail("Illegal field signature");
        return *type;
    }
    // Every Uninitialized(offset) or UninitializedThis `from` in the frame becomes `to`.
    void ReplaceEverywhere(VType from, VType to) {
        // Copies of one uninitialized object carry equal types, so comparing by value finds them
        // all, in locals and on the stack.
        std::replace(frame_.locals.begin(), frame_.locals.end(), from, to);
        std::replace(frame_.stack.begin(), frame_.stack.end(), from, to);
    }

    MethodContext& context_;
    TypeLattice& lattice_;
    // RunInit needs the other instructions to get from an uninitialized type back to the `new`
    // that made it.
    const CodeLayout& layout_;
    const Instruction& instruction_;
    FrameState& frame_;
};

void Executor::RunSimple(std::string_view effect) {
    // Operands are popped from right to left because the last one lies on top: "JI>J" pops the
    // int, then the long, and pushes a long. For ">" the arrow is at 0 and neither loop runs.
    const std::size_t arrow = effect.find('>');
    for (std::size_t i = arrow; i-- > 0;) Pop(PrimitiveOfCode(effect[i]));
    for (std::size_t i = arrow + 1; i < effect.size(); ++i) Push(PrimitiveOfCode(effect[i]));
}

// The short forms come in groups of four per type: lload_2 is 0x20, and (0x20 - 0x1A) / 4 gives
// kind 1, the J of "IJFD".
void Executor::RunLoad(std::uint8_t opcode) {
    // iload..aload carry the local as an operand, the _0 to _3 forms in their opcode.
    const int kind = opcode <= kAload ? opcode - kIload : (opcode - kIload0) / 4;
    const std::size_t index = LocalIndex();
    // Kind 4 is a reference. What is pushed is the type found in the local, not one the opcode
    // fixes, so the exact class, null or an uninitialized state carries over to the stack.
    if (kind == 4) {
        CheckLocal(index, 1);
        const VType value = frame_.locals[index];
        if (!value.IsReference()) Fail("Bad local variable type");
        Push(value);
        return;
    }
    Load(index, PrimitiveOfCode("IJFD"[kind]));
}

void Executor::RunStore(std::uint8_t opcode) {
    const int kind = opcode <= kAstore ? opcode - kIstore : (opcode - kIstore0) / 4;
    const std::size_t index = LocalIndex();
    if (kind == 4) {
        const VType value = PopWord();
        // A return address may be stored but RunLoad does not load it back, so once in a local it
        // is of use only to ret.
        if (!value.IsReference() && value.kind != TypeKind::kReturnAddress) Fail("Bad type on operand stack");
        Store(index, value);
        return;
    }
    const VType type = PrimitiveOfCode("IJFD"[kind]);
    Pop(type);
    Store(index, type);
}

void Executor::RunArrayLoad(std::uint8_t opcode) {
    Pop(VType::Integer());
    const VType array = PopReference();
    if (opcode == kAaload) {
        // A null array has no component type to read, so the result is null as well. The
        // instruction would throw at run time.
        if (array.kind == TypeKind::kNull) {
            Push(VType::Null());
            return;
        }
        // "[[I" passes, as its component "[I" is itself a reference, while "[I" is refused.
        if (!lattice_.IsArray(array) || lattice_.ComponentOf(array).kind != TypeKind::kReference) {
            FailIn("Bad type on operand stack");
        }
        Push(lattice_.ComponentOf(array));
        return;
    }
    // The array descriptors each load takes: baload reads byte and boolean arrays.
    constexpr std::array<std::string_view, 8> kArrays = {"[I", "[J", "[F", "[D", "", "[B", "[C", "[S"};
    // The empty slot is aaload's, which has returned above. For baload, 0x33 - 0x2E is 5 and
    // selects "[B".
    const std::string_view wanted = kArrays[opcode - kIaload];
    const bool ok = array.kind == TypeKind::kNull ||
                    (array.kind == TypeKind::kReference &&
                     (lattice_.Name(array.data) == wanted || (opcode == kBaload && lattice_.Name(array.data) == "[Z")));
    if (!ok) FailIn("Bad type on operand stack");
    // The letter after the bracket gives the result, with B, C and S becoming Integer. A null
    // array still yields this type.
    Push(PrimitiveOfCode(wanted[1]));
}

void Executor::RunArrayStore(std::uint8_t opcode) {
    if (opcode == kAastore) {
        // The value is not compared with the array's component type: the JVM checks that at run
        // time and throws ArrayStoreException.
        PopObject();
        Pop(VType::Integer());
        const VType array = PopReference();
        if (array.kind == TypeKind::kNull) return;
        if (!lattice_.IsArray(array) || lattice_.ComponentOf(array).kind != TypeKind::kReference) {
            FailIn("Bad type on operand stack");
        }
        return;
    }
    constexpr std::array<std::string_view, 8> kArrays = {"[I", "[J", "[F", "[D", "", "[B", "[C", "[S"};
    const std::string_view wanted = kArrays[opcode - kIastore];
    // The operands come off in the order value, index, array, the reverse of how they were pushed.
    Pop(PrimitiveOfCode(wanted[1]));
    Pop(VType::Integer());
    const VType array = PopReference();
    const bool ok = array.kind == TypeKind::kNull ||
                    (array.kind == TypeKind::kReference &&
                     (lattice_.Name(array.data) == wanted || (opcode == kBastore && lattice_.Name(array.data) == "[Z")));
    if (!ok) FailIn("Bad type on operand stack");
}

// The forms are written in words and not in values, so each case covers the variants for small and
// wide operands. Where a single word is moved it must be category 1; where two are moved, PopWords
// makes sure that no long or double is split.
void Executor::RunStackOp(std::uint8_t opcode) {
    switch (opcode) {
        case kPop: PopCategory1(); return;
        case kPop2: PopWords(2); return;
        case kDup: {
            const VType value = PopCategory1();
            PushWords({value, value});
            return;
        }
        case kDupX1: {
            const VType v1 = PopCategory1();
            const VType v2 = PopCategory1();
            PushWords({v1, v2, v1});
            return;
        }
        case kDupX2: {
            const VType v1 = PopCategory1();
            // The two words under the top are either two small values or one wide one, and go back
            // in the same order in both cases.
            auto below = PopWords(2);
            PushWords({v1, below[0], below[1], v1});
            return;
        }
        case kDup2: {
            // With a long on top, the words are {Long, Top} and the result is {Long, Top, Long,
            // Top}, two whole longs.
            auto top = PopWords(2);
            PushWords({top[0], top[1], top[0], top[1]});
            return;
        }
        case kDup2X1: {
            auto top = PopWords(2);
            const VType v3 = PopCategory1();
            PushWords({top[0], top[1], v3, top[0], top[1]});
            return;
        }
        case kDup2X2: {
            // Checking each pair on its own covers all four forms of dup2_x2. With an int above a
            // long, the first pair would be {Top, Integer} and is refused.
            auto top = PopWords(2);
            auto below = PopWords(2);
            PushWords({top[0], top[1], below[0], below[1], top[0], top[1]});
            return;
        }
        default: {  // swap
            const VType v1 = PopCategory1();
            const VType v2 = PopCategory1();
            PushWords({v1, v2});
            return;
        }
    }
}

void Executor::RunLdc(std::uint8_t opcode) {
    const std::size_t index = *ConstantPoolIndex(instruction_);
    const cp_info* entry = ConstantAt(context_.pool, index);
    const std::uint8_t tag = entry ? entry->tag() : 0;
    // Handled before the other tags because a dynamic constant's size is known only from its
    // descriptor. A long or double needs ldc2_w, and any other type must not use it.
    if (tag == kTagDynamic) {
        const MemberRef ref = MemberAt(index);
        const VType type = FieldType(ref.descriptor);
        if (type.IsWide() != (opcode == kLdc2W)) Fail("Invalid index in ldc");
        Push(type);
        return;
    }
    if (opcode == kLdc2W) {
        if (tag == kTagLong) Push(VType::Long());
        else if (tag == kTagDouble) Push(VType::Double());
        else Fail("Invalid index in ldc2_w");
        return;
    }
    switch (tag) {
        case kTagInteger: Push(VType::Integer()); return;
        case kTagFloat: Push(VType::Float()); return;
        case kTagString: Push(lattice_.Reference("java/lang/String")); return;
        // The constant is a Class object, so the class that the entry names plays no part in the
        // type.
        case kTagClass: Push(lattice_.Reference("java/lang/Class")); return;
        case kTagMethodType: Push(lattice_.Reference("java/lang/invoke/MethodType")); return;
        case kTagMethodHandle: Push(lattice_.Reference("java/lang/invoke/MethodHandle")); return;
        default: Fail("Invalid index in ldc");
    }
}

void Executor::RunReturn(std::uint8_t opcode) {
    const std::optional<VType>& result = context_.signature.result;
    if (opcode == kReturnOp) {
        if (result) Fail("Method expects a return value");
        // The flag is cleared by RunInit, so a path that reaches the return without this() or
        // super() is caught here.
        if (context_.is_constructor && frame_.this_uninit) Fail("Constructor must call super() or this() before return");
        // Words left under the result are no error, as a return drops them. Clearing leaves the
        // same empty stack after each form of return.
        frame_.stack.clear();
        return;
    }
    // The value is taken first, as its instruction says; then it must suit the descriptor.
    const VType value = opcode == kAreturn ? PopReference() : Pop(PrimitiveOfCode("IJFD"[opcode - kIreturnOp]));
    if (!result) Fail("Method does not expect a return value");
    if (!lattice_.IsAssignable(value, *result)) Fail("Bad return type");
    frame_.stack.clear();
}

MemberRef Executor::MemberAt(std::size_t index) const {
    const cp_info* entry = ConstantAt(context_.pool, index);
    if (!entry) Fail("Illegal type at constant pool entry " + std::to_string(index));
    // Lets through entries of any kind that hold two indexes. The tag goes back in the result, and
    // a caller that has not tested it beforehand must do so, as RunField and RunInvoke do.
    const auto* pair = ExactCast<const CONSTANT_U16U16_info>(entry);
    if (!pair) Fail("Illegal type at constant pool entry " + std::to_string(index));
    MemberRef ref;
    ref.tag = entry->tag();
    if (ref.tag != kTagDynamic && ref.tag != kTagInvokeDynamic) {
        auto class_name = ClassNameAt(context_.pool, pair->First());
        if (!class_name) Fail("Illegal type at constant pool entry " + std::to_string(index));
        ref.class_name = *class_name;
    }
    const auto* name_and_type = ConstantAs<CONSTANT_U16U16_info>(context_.pool, pair->Second(), kTagNameAndType);
    const CONSTANT_Utf8_info* name = Utf8OfFirstValue(name_and_type, context_.pool);
    const CONSTANT_Utf8_info* descriptor = Utf8OfSecondValue(name_and_type, context_.pool);
    if (!name || !descriptor) Fail("Illegal type at constant pool entry " + std::to_string(index));
    ref.name = name->String();
    ref.descriptor = descriptor->String();
    return ref;
}

void Executor::RunField(std::uint8_t opcode) {
    const std::size_t index = *ConstantPoolIndex(instruction_);
    const MemberRef ref = MemberAt(index);
    if (ref.tag != kTagFieldref) Fail("Illegal type at constant pool entry " + std::to_string(index));
    const VType type = FieldType(ref.descriptor);
    const VType owner = lattice_.Reference(ref.class_name);
    switch (opcode) {
        case kGetstatic: Push(type); return;
        case kPutstatic: Pop(type); return;
        case kGetfield: {
            const VType object = PopWord();
            if (!lattice_.IsAssignable(object, owner)) Fail("Bad type on operand stack");
            Push(type);
            return;
        }
        default: {  // putfield: a constructor may set its own class's fields before calling super()
            Pop(type);
            const VType object = PopWord();
            // Only a field declared under this class's own name qualifies; one named through a
            // superclass goes through the normal test. getfield has no such exception.
            const bool own_field_before_super = object.kind == TypeKind::kUninitializedThis && owner == context_.this_type;
            if (!own_field_before_super && !lattice_.IsAssignable(object, owner)) {
                Fail("Bad type on operand stack in putfield");
            }
            return;
        }
    }
}

// The receiver is already popped, so what gets replaced are the copies that remain. There are two
// cases: `this` inside a constructor, and an object made by `new` in this method.
void Executor::RunInit(const MemberRef& ref, VType receiver) {
    const VType owner = lattice_.Reference(ref.class_name);
    if (receiver.kind == TypeKind::kUninitializedThis) {
        // A constructor may hand over only to its own class or the direct superclass. super_type
        // may be absent, and then only the own class is left.
        if (owner != context_.this_type && (!context_.super_type || owner != *context_.super_type)) {
            Fail("Bad <init> method call");
        }
        // Types and flag change together: were the flag left set, RunReturn would refuse a
        // constructor that had called super().
        ReplaceEverywhere(receiver, context_.this_type);
        frame_.this_uninit = false;
        return;
    }
    if (receiver.kind != TypeKind::kUninitialized) Fail("Bad operand type when invoking <init>");
    // An uninitialized type holds only the offset of its `new`, so the class is read again from
    // that instruction's operand.
    const auto made_by = layout_.IndexAt(receiver.data);
    if (!made_by || layout_.instructions[*made_by].bytes[0] != kNew) Fail("Expecting new instruction");
    const VType created = ClassOperand(*ConstantPoolIndex(layout_.instructions[*made_by]));
    // The class must be exactly the one created, as a superclass constructor called directly would
    // not initialize the object.
    if (created != owner) Fail("Call to wrong <init> method");
    // After `new` and `dup` at offset 0 the stack holds Uninitialized(0) twice. The call takes
    // one, and the other becomes the class here.
    ReplaceEverywhere(receiver, created);
}

void Executor::RunInvoke(std::uint8_t opcode) {
    const std::size_t index = *ConstantPoolIndex(instruction_);
    const MemberRef ref = MemberAt(index);
    // invokespecial and invokestatic share the last case, since both may name a method of a class
    // or of an interface.
    const bool tag_ok = opcode == kInvokedynamic    ? ref.tag == kTagInvokeDynamic
                        : opcode == kInvokevirtual  ? ref.tag == kTagMethodref
                        : opcode == kInvokeinterface ? ref.tag == kTagInterfaceMethodref
                                                     : ref.tag == kTagMethodref || ref.tag == kTagInterfaceMethodref;
    if (!tag_ok) Fail("Illegal type at constant pool entry " + std::to_string(index));
    const bool is_init = ref.name == "<init>";
    // Names that begin with '<' are reserved: <init> may be called by invokespecial alone, and
    // <clinit> not at all.
    if (!ref.name.empty() && ref.name[0] == '<' && !(is_init && opcode == kInvokespecial)) {
        Fail("Illegal call to internal method");
    }
    auto signature = ParseMethodDescriptor(lattice_, ref.descriptor);
    if (!signature) Fail("Illegal method signature");
    const auto operands = instruction_.Operands();
    if (opcode == kInvokeinterface) {
        // The count starts at 1 for the receiver and is in words: a method with the descriptor
        // "(IJ)V" needs 1 + 1 + 2 = 4.
        std::size_t words = 1;
        for (VType argument : signature->arguments) words += argument.IsWide() ? 2 : 1;
        if (operands.size() < 4 || operands[2] != words) Fail("Inconsistent args count operand in invokeinterface");
        if (operands[3] != 0) Fail("Fourth operand byte of invokeinterface must be zero");
    }
    if (opcode == kInvokedynamic && (operands.size() < 4 || operands[2] != 0 || operands[3] != 0)) {
        Fail("Third and fourth operand bytes of invokedynamic must be zero");
    }
    // The last argument lies on top, so the list is walked backwards. The receiver, if there is
    // one, is then left on top.
    for (std::size_t i = signature->arguments.size(); i-- > 0;) Pop(signature->arguments[i]);
    // Must branch off before the receiver test below, which refuses the uninitialized objects that
    // <init> is there to take.
    if (is_init) {
        if (signature->result) Fail("Return type must be void in <init> method");
        RunInit(ref, PopReference());
        return;
    }
    if (opcode != kInvokestatic && opcode != kInvokedynamic) {
        const VType owner = lattice_.Reference(ref.class_name);
        const VType receiver = PopWord();
        if (receiver.kind == TypeKind::kTop || receiver.IsUninitialized() || !lattice_.IsAssignable(receiver, owner)) {
            Fail("Bad type on operand stack");
        }
        // invokespecial calls a method of this class or of a superclass on this object (or a subclass).
        if (opcode == kInvokespecial && !lattice_.IsAssignable(receiver, context_.this_type)) {
            Fail("Bad type on operand stack");
        }
    }
    if (signature->result) Push(*signature->result);
}

void Executor::RunNew() {
    const VType type = ClassOperand(*ConstantPoolIndex(instruction_));
    if (lattice_.IsArray(type)) Fail("Illegal new instruction");
    // The offset tells objects of different `new` instructions apart, even of one class. A `new`
    // at 7 gives Uninitialized(7), which RunInit looks up again.
    Push(VType::Uninitialized(static_cast<std::uint32_t>(instruction_.position)));
}

void Executor::RunNewArray(std::uint8_t opcode) {
    const auto operands = instruction_.Operands();
    if (opcode == kNewarray) {
        // T_BOOLEAN (4) to T_LONG (11)
        constexpr std::array<std::string_view, 8> kArrays = {"[Z", "[C", "[F", "[D", "[B", "[S", "[I", "[J"};
        const std::uint8_t code = operands.empty() ? 0 : operands[0];
        // The range test protects the table access: code 10 reads slot 6, "[I", while a missing
        // operand counts as 0 and is refused.
        if (code < 4 || code > 11) Fail("Illegal newarray instruction");
        Pop(VType::Integer());
        Push(lattice_.Reference(kArrays[code - 4]));
        return;
    }
    const VType type = ClassOperand(*ConstantPoolIndex(instruction_));
    if (opcode == kAnewarray) {
        Pop(VType::Integer());
        const VType array = lattice_.ArrayOf(type);
        // The position of the first character that is not a bracket equals the number of
        // dimensions. It is taken after ArrayOf has added one, so an element type with 255
        // dimensions is refused.
        if (lattice_.Name(array.data).find_first_not_of('[') > 255) Fail("Array with too many dimensions");
        Push(array);
        return;
    }
    const std::size_t dimensions = operands.size() >= 3 ? operands[2] : 0;
    // The operand names the full array type. "[[I" has depth 2, so one or two sizes are accepted
    // and three are not; a plain class has depth 0 and always fails.
    const std::size_t depth = lattice_.Name(type.data).find_first_not_of('[');
    if (dimensions == 0 || depth == std::string::npos || depth < dimensions) {
        Fail("Illegal dimension in multianewarray instruction");
    }
    for (std::size_t i = 0; i < dimensions; ++i) Pop(VType::Integer());
    // The type is pushed unchanged, even if fewer sizes than dimensions were given.
    Push(type);
}

void Executor::RunSubroutine(std::uint8_t opcode) {
    // ret only reads its local, so the frame stays as it is.
    if (opcode == kRet) {
        const std::size_t index = LocalIndex();
        CheckLocal(index, 1);
        if (frame_.locals[index].kind != TypeKind::kReturnAddress) Fail("Bad local variable type");
        return;
    }
    // The type carries the entry of the subroutine that was called, not the offset to return to,
    // so calls to one subroutine push equal types.
    Push(VType::ReturnAddress(static_cast<std::uint32_t>(JumpTargets(instruction_).front())));
}

void Executor::Run() {
    const std::uint8_t opcode = OpcodeOf(instruction_);
    // Asked first, so the ranges and the switch below see only opcodes without a table entry.
    if (const char* effect = kSimpleEffects[opcode]) {
        // The table describes the pop of a lookupswitch, but the order of its keys needs a test of
        // its own.
        if (opcode == kOpLookupSwitch) CheckLookupSwitchKeys();
        RunSimple(effect);
        return;
    }
    if (opcode >= kIload && opcode <= kAload3) return RunLoad(opcode);
    if (opcode >= kIaload && opcode <= kSaload) return RunArrayLoad(opcode);
    if (opcode >= kIstore && opcode <= kAstore3) return RunStore(opcode);
    if (opcode >= kIastore && opcode <= kSastore) return RunArrayStore(opcode);
    if (opcode >= kPop && opcode <= kSwap) return RunStackOp(opcode);
    if (opcode >= kIreturnOp && opcode <= kReturnOp) return RunReturn(opcode);
    if (opcode >= kGetstatic && opcode <= kPutfield) return RunField(opcode);
    if (opcode >= kInvokevirtual && opcode <= kInvokedynamic) return RunInvoke(opcode);
    switch (opcode) {
        case kAconstNull: Push(VType::Null()); return;
        case kLdc: case kLdcW: case kLdc2W: RunLdc(opcode); return;
        case kIinc: {
            const std::size_t index = LocalIndex();
            CheckLocal(index, 1);
            // The result is an int again, so the local keeps its type and nothing is written.
            if (frame_.locals[index] != VType::Integer()) Fail("Bad local variable type");
            return;
        }
        case kIfAcmpeq: case kIfAcmpne: PopObject(); PopObject(); return;
        case kIfnull: case kIfnonnull: PopObject(); return;
        case kJsr: case kJsrW: case kRet: RunSubroutine(opcode); return;
        case kNew: RunNew(); return;
        case kNewarray: case kAnewarray: case kMultianewarray: RunNewArray(opcode); return;
        case kArraylength: {
            const VType array = PopObject();
            if (array.kind != TypeKind::kNull && !lattice_.IsArray(array)) FailIn("Bad type on operand stack");
            Push(VType::Integer());
            return;
        }
        case kAthrow: Pop(lattice_.Reference("java/lang/Throwable")); return;
        case kCheckcast: {
            const VType type = ClassOperand(*ConstantPoolIndex(instruction_));
            PopObject();
            // The class named by the operand replaces the type popped, whether or not the two are
            // related, as the cast is tested at run time.
            Push(type);
            return;
        }
        case kInstanceof: {
            // The result is not used: the call is there to refuse an operand that is not a class.
            ClassOperand(*ConstantPoolIndex(instruction_));
            PopObject();
            Push(VType::Integer());
            return;
        }
        case kMonitorenter: case kMonitorexit: PopObject(); return;
        default: Fail("Bad instruction");
    }
}

}  // namespace

// The frame is overwritten, so a caller that still needs the state before the instruction must
// copy it first. After a refusal it may be half changed, with operands popped and no result
// pushed.
void ExecuteInstruction(MethodContext& context, const CodeLayout& layout, const Instruction& instruction,
                        FrameState& frame) {
    Executor(context, layout, instruction, frame).Run();
}

}  // namespace vel
