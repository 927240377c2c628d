#pragma once
// Builds small classes in memory for the restoration tests: a class "T" extending Object with the
// given methods. The pool holds 1 Utf8 "T", 2 Class #1, 3 Utf8 "java/lang/Object", 4 Class #3,
// then for each of `strings` a Utf8 and a String constant (so string k is String #6 + 2k), then
// the methods' names and descriptors.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../model/class_bytes.h"
#include "model/attribute_types.h"
#include "model/class_file.h"

namespace vel::test {

struct MethodSpec {
    std::u16string name;
    std::u16string descriptor;
    std::uint16_t flags = 0x0008;  // static
    std::optional<std::vector<std::uint8_t>> code;  // none: no Code attribute
    std::vector<std::array<std::uint16_t, 4>> handlers = {};  // start, end, handler, catch type
};

inline std::unique_ptr<CClassFile> BuildClass(const std::vector<MethodSpec>& methods,
                                              const std::vector<std::u16string>& strings = {},
                                              CLogger* logger = nullptr) {
    Bytes b = ClassHeader(5);
    b.utf8("T").u1(7).u2(1).utf8("java/lang/Object").u1(7).u2(3);
    b.raw(ClassBody({}, 2, 4)).u2(0).u2(0).u2(0);
    auto klass = std::make_unique<CClassFile>(logger);
    if (!klass->LoadFromBytes(b.v, u"T.class")) return nullptr;
    ConstantPool& pool = klass->Pool();
    for (const auto& text : strings) {
        std::uint16_t utf8 = AppendConstant(pool, std::make_unique<CONSTANT_Utf8_info>(text, logger));
        AppendConstant(pool, std::make_unique<CONSTANT_U16_info>(logger, kTagString, utf8));
    }
    for (const auto& spec : methods) {
        auto method = std::make_unique<field_info>(logger, &pool, spec.flags, FindOrAddUtf8(pool, spec.name, logger),
                                                   FindOrAddUtf8(pool, spec.descriptor, logger));
        if (spec.code) {
            auto attribute = AttributeFromKind(kAttrCode, pool, logger);
            auto* code = attribute->BodyAs<CAttrCode>();
            code->SetMaxStack(10);
            code->SetMaxLocals(10);
            code->Code() = *spec.code;
            for (const auto& h : spec.handlers) {
                code->Exceptions().push_back(std::make_unique<exception_entry>(logger, &pool, h[0], h[1], h[2], h[3]));
            }
            method->Attributes().push_back(std::move(attribute));
        }
        klass->Methods().push_back(std::move(method));
    }
    return klass;
}

}  // namespace vel::test
