/*
 * Builds three extreme class files in memory: one with a full constant pool, one with a method of
 * the greatest code length and one with 10,000 methods. Each generator fills a local ClassBuilder
 * and takes its bytes at the end. The builder appends constants to the model's pool and hands back
 * their indexes, which then go into code bytes, attributes and further constants, so a constant
 * must exist before its user. A full pool or a class that cannot be written ends in an exception,
 * not in a partial class.
 */
#include "generated_classes.h"

#include <bit>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "model/attribute_types.h"
#include "model/class_file.h"

namespace vel {

namespace {

CLogDummy quiet_log;

// Operands in bytecode are big-endian, so an index is written as Hi then Lo: 0x1234 becomes 0x12,
// 0x34.
std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v); }

// Builds a class through the model: constants are appended (Utf8 and Class entries shared by
// text), methods get a Code attribute with optional line and local variable tables.
class ClassBuilder {
public:
    explicit ClassBuilder(std::string_view name) : klass_(&quiet_log) {
        klass_.SetMajorVersion(52);
        // Must come before the first constant, so that real indexes start at 1 and Add can take 0
        // as failure.
        klass_.Pool().emplace_back();  // slot 0
        klass_.SetAccessFlags(0x0021);  // public super
        klass_.SetThisClass(Class(name));
        klass_.SetSuperClass(Class("java/lang/Object"));
    }

    std::size_t slots() const { return klass_.Pool().size(); }

    std::uint16_t Add(std::unique_ptr<cp_info> entry) {
        std::uint16_t index = AppendConstant(klass_.Pool(), std::move(entry));
        // Throwing here keeps a 0 from being stored as if it were a valid index.
        if (index == 0) throw std::length_error("constant pool full");
        return index;
    }
    std::uint16_t Utf8(std::string_view text) {
        // The map entry starts as 0 and gets its index once the constant is in the pool.
        // ManyMethodsClass depends on this sharing: its 10,000 methods ask for nine texts each,
        // 90,000 in all, but only the method's name is new each time.
        auto [it, added] = utf8_.try_emplace(std::string(text), 0);
        if (added) {
            it->second = Add(std::make_unique<CONSTANT_Utf8_info>(
                &quiet_log, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
        }
        return it->second;
    }
    std::uint16_t Class(std::string_view name) {
        auto [it, added] = classes_.try_emplace(std::string(name), 0);
        if (added) it->second = U16(kTagClass, Utf8(name));
        return it->second;
    }
    std::uint16_t U16(std::uint8_t tag, std::uint16_t value) {
        return Add(std::make_unique<CONSTANT_U16_info>(&quiet_log, tag, value));
    }
    std::uint16_t U32(std::uint8_t tag, std::uint32_t value) {
        return Add(std::make_unique<CONSTANT_U32_info>(&quiet_log, tag, value));
    }
    // A Long or Double takes two pool slots, so callers that fill the pool must go by slots(), not
    // by the number of constants added.
    std::uint16_t U64(std::uint8_t tag, std::uint64_t value) {
        return Add(std::make_unique<CONSTANT_U32U32_info>(&quiet_log, tag, static_cast<std::uint32_t>(value >> 32),
                                                          static_cast<std::uint32_t>(value)));
    }
    std::uint16_t Member(std::uint8_t tag, std::string_view owner, std::string_view name, std::string_view descriptor) {
        std::uint16_t klass = Class(owner);
        // NameAndType and member entries are not shared, so a second call with the same arguments
        // adds both again; callers keep the index instead. C++ leaves the order of the two Utf8
        // calls open, so code must not rely on which text gets the lower index.
        std::uint16_t name_and_type = Add(
            std::make_unique<CONSTANT_U16U16_info>(&quiet_log, kTagNameAndType, Utf8(name), Utf8(descriptor)));
        return Add(std::make_unique<CONSTANT_U16U16_info>(&quiet_log, tag, klass, name_and_type));
    }

    struct Local {
        // The methods are static, so slot 0 is the first parameter and not `this`.
        std::uint16_t slot;
        std::string_view name;
        std::string_view descriptor;
    };

    // A public static method with `code`; `lines` holds (start_pc, line) pairs.
    void Method(std::string_view name, std::string_view descriptor, std::uint16_t max_stack, std::uint16_t max_locals,
                std::vector<std::uint8_t> code, const std::vector<std::pair<std::uint16_t, std::uint16_t>>& lines,
                const std::vector<Local>& locals = {}) {
        ConstantPool* pool = &klass_.Pool();
        auto body = std::make_unique<CAttrCode>(&quiet_log, pool);
        body->SetMaxStack(max_stack);
        body->SetMaxLocals(max_locals);
        // Taken before the code is moved away, because the local variable ranges below need it.
        // The cast keeps 16 bits, so the code may have at most 65,535 bytes.
        auto length = static_cast<std::uint16_t>(code.size());
        body->Code() = std::move(code);
        if (!lines.empty()) {
            auto table = std::make_unique<CAttrLineNumberTable>(&quiet_log, pool);
            for (auto [pc, line] : lines) table->items().push_back(std::make_unique<line_number_tab>(&quiet_log, pool, pc, line));
            body->Attributes().push_back(
                std::make_unique<attribute_info>(&quiet_log, pool, Utf8("LineNumberTable"), std::move(table)));
        }
        if (!locals.empty()) {
            auto table = std::make_unique<CAttrLocalVariableTable>(&quiet_log, pool);
            for (const auto& local : locals) {
                table->items().push_back(std::make_unique<local_vars>(&quiet_log, pool, 0, length, Utf8(local.name),
                                                                      Utf8(local.descriptor), local.slot));
            }
            body->Attributes().push_back(
                std::make_unique<attribute_info>(&quiet_log, pool, Utf8("LocalVariableTable"), std::move(table)));
        }
        auto method = std::make_unique<field_info>(&quiet_log, pool, 0x0009, Utf8(name), Utf8(descriptor));
        // Wrapped last, since the move gives up `body`; its tables must be attached by then.
        method->Attributes().push_back(std::make_unique<attribute_info>(&quiet_log, pool, Utf8("Code"), std::move(body)));
        klass_.Methods().push_back(std::move(method));
    }

    // The class file's bytes; the model has no setter for the magic number, so it is put in here.
    std::vector<std::uint8_t> Bytes() {
        auto bytes = klass_.Serialize();
        if (!bytes) throw std::logic_error("generated class cannot be written");
        (*bytes)[0] = 0xCA, (*bytes)[1] = 0xFE, (*bytes)[2] = 0xBA, (*bytes)[3] = 0xBE;
        // The move takes the vector out of the optional; a plain return of *bytes would copy it.
        return std::move(*bytes);
    }

private:
    CClassFile klass_;
    std::map<std::string, std::uint16_t, std::less<>> utf8_;
    std::map<std::string, std::uint16_t, std::less<>> classes_;
};

}  // namespace

GeneratedClass MaxPoolClass() {
    ClassBuilder builder("gen/MaxPool");
    // 15 slots a round; single-slot Integers fill what the last round leaves.
    for (std::uint32_t i = 0; builder.slots() + 15 <= 0xFFFF; ++i) {
        std::string n = std::to_string(i);
        builder.Member(kTagMethodref, "com/example/gen/Type" + n, "method" + n, "(Ljava/lang/String;IJ[D)Ljava/util/List;");
        builder.U16(kTagString, builder.Utf8("text number " + n));
        builder.U32(kTagInteger, i * 7919u);
        builder.U32(kTagFloat, std::bit_cast<std::uint32_t>(static_cast<float>(i) / 7.0f));
        // Puts i in both 32-bit halves: 3 gives 0x0000000300000003.
        builder.U64(kTagLong, i * 0x100000001ull);
        builder.U64(kTagDouble, std::bit_cast<std::uint64_t>(static_cast<double>(i) / 3.0));
    }
    // Single-slot entries land on exactly 65,535 slots, which a two-slot constant could step over.
    for (std::uint32_t i = 0; builder.slots() < 0xFFFF; ++i) builder.U32(kTagInteger, i);
    return {"max_pool", builder.Bytes()};
}

GeneratedClass MaxCodeClass() {
    ClassBuilder builder("gen/MaxCode");
    std::uint16_t out = builder.Member(kTagFieldref, "java/lang/System", "out", "Ljava/io/PrintStream;");
    std::uint16_t println = builder.Member(kTagMethodref, "java/io/PrintStream", "println", "(Ljava/lang/String;)V");
    std::vector<std::uint8_t> code;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> lines;
    constexpr std::size_t kBlock = 28, kCodeLength = 0xFFFF;
    // The extra byte is kept for the return. Blocks are added while the code has at most 65,506
    // bytes, which gives 2,340 blocks or 65,520 bytes.
    for (std::uint16_t block = 0; code.size() + kBlock + 1 <= kCodeLength; ++block) {
        lines.emplace_back(static_cast<std::uint16_t>(code.size()), static_cast<std::uint16_t>(block + 1));
        std::uint16_t text = builder.U16(kTagString, builder.Utf8("line " + std::to_string(block)));
        std::uint16_t number = builder.U64(kTagLong, block * 31ull);
        // Each block leaves the operand stack empty, so blocks can follow one another freely. The
        // long in slot 6 also fills slot 7, hence the 8 locals passed to Method.
        code.insert(code.end(), {
            0xB2, Hi(out), Lo(out),            // getstatic System.out
            0x13, Hi(text), Lo(text),          // ldc_w "line N"
            0xB6, Hi(println), Lo(println),    // invokevirtual println
            0x1A, 0x36, 0x04,                  // iload_0, istore 4
            0x84, 0x04, 0x01,                  // iinc 4 1
            0x2B, 0x3A, 0x05,                  // aload_1, astore 5
            0x14, Hi(number), Lo(number),      // ldc2_w N
            0x37, 0x06,                        // lstore 6
            0x15, 0x04,                        // iload 4
            0x99, 0x00, 0x03,                  // ifeq to the next instruction
        });
    }
    // Adds 14 nops after the 65,520 bytes of blocks, so the return is at pc 65,534.
    code.resize(kCodeLength - 1, 0x00);  // nop up to the last byte
    code.push_back(0xB1);                // return
    builder.Method("run", "(I[Ljava/lang/String;)V", 4, 8, std::move(code), lines);
    return {"max_code", builder.Bytes()};
}

GeneratedClass ManyMethodsClass(std::uint16_t* shared_methodref) {
    ClassBuilder builder("gen/ManyMethods");
    constexpr const char* kDescriptor = "(ILjava/lang/String;)I";
    // Made once, outside the loop, so that every method calls through the same constant and a
    // search for it finds 10,000 calls.
    std::uint16_t helper = builder.Member(kTagMethodref, "gen/ManyMethods", "helper", kDescriptor);
    for (int i = 0; i < 10000; ++i) {
        std::vector<std::uint8_t> code = {
            0x1A, 0x2B,                          // iload_0, aload_1
            0xB8, Hi(helper), Lo(helper),        // invokestatic helper
            0x1A, 0x60, 0xAC,                    // iload_0, iadd, ireturn
        };
        // The second line starts at pc 5, the iload_0 after the three-byte call at pc 2.
        builder.Method("method" + std::to_string(i), kDescriptor, 2, 2, std::move(code), {{0, 10}, {5, 11}},
                       {{0, "value", "I"}, {1, "text", "Ljava/lang/String;"}});
    }
    // Callers that do not need the index may pass null.
    if (shared_methodref) *shared_methodref = helper;
    return {"many_methods", builder.Bytes()};
}

}  // namespace vel
