/*
 * Gives a MethodVerdict for one method or for the methods of a class. VerifyWith first settles
 * whether the method may have code at all, then hands the code to CheckCode, which picks type
 * checking or type inference by the class file's version. Faults travel as thrown VerifyFailure
 * and become verdict fields in VerifyWith. The TypeLattice is made by the entry points and passed
 * down, so VerifyClass shares one among its methods.
 */
#include "verify/class_verifier.h"

#include "model/code_attribute.h"
#include "model/constant_pool.h"
#include "verify/class_summary.h"
#include "verify/code_layout.h"
#include "verify/method_context.h"
#include "verify/type_checker.h"
#include "verify/type_inference.h"
#include "verify/verify_failure.h"

namespace vel {
namespace {

constexpr std::uint16_t kAccNative = 0x0100;
constexpr std::uint16_t kAccAbstract = 0x0400;
// From this version on the JVM checks types against the StackMapTable; at exactly this version it
// falls back to type inference when that check fails.
constexpr std::uint16_t kTypeCheckingVersion = 50;

// A name or descriptor that does not resolve shows as "?", so a verdict can still be labelled when
// the pool is damaged.
std::string MemberText(const ConstantPool& pool, const field_info& method) {
    const CONSTANT_Utf8_info* name = Utf8At(pool, method.NameIndex());
    const CONSTANT_Utf8_info* descriptor = Utf8At(pool, method.DescriptorIndex());
    return std::string(name ? name->String() : "?") + std::string(descriptor ? descriptor->String() : "?");
}

// Verifies the method's code; throws VerifyFailure.
void CheckCode(const CClassFile& klass, std::size_t method_index, const CAttrCode& code, TypeLattice& lattice) {
    // Declared outside the try because the handler for UnknownClass reads the offset that the
    // check had reached from it.
    MethodContext context(klass, method_index, code, lattice);
    try {
        if (klass.MajorVersion() < kTypeCheckingVersion) {
            InferTypes(context, ReadCodeLayout(code));
            return;
        }
        try {
            TypeCheckMethod(context, ReadCodeLayout(code, JumpCheck::kNone));
        } catch (const VerifyFailure&) {
            // Version 49 never gets here, version 50 goes on to inference, and version 52 passes
            // the type checker's failure on as the result.
            if (klass.MajorVersion() != kTypeCheckingVersion) throw;
            // The layout is read again because the first reading left out the check of jump
            // targets, which inference relies on.
            InferTypes(context, ReadCodeLayout(code));
        }
    } catch (const UnknownClass& unknown) {
        throw VerifyFailure{Verdict::kUnknown, context.offset, "Unknown class " + unknown.name};
    }
}

MethodVerdict VerifyWith(const CClassFile& klass, std::size_t method_index, TypeLattice& lattice) {
    MethodVerdict verdict;
    verdict.method_index = method_index;
    if (method_index >= klass.Methods().size()) {
        verdict.verdict = Verdict::kRefused;
        verdict.reason = "No method " + std::to_string(method_index);
        return verdict;
    }
    const field_info& method = *klass.Methods()[method_index];
    verdict.method = MemberText(klass.Pool(), method);
    const CAttrCode* code = FindCodeAttribute(method);
    const bool has_no_code = (method.AccessFlags() & (kAccNative | kAccAbstract)) != 0;
    // A native or abstract method without code matches neither inner case and keeps the default
    // kPassed.
    if (has_no_code || !code) {
        if (has_no_code && code) {
            verdict.verdict = Verdict::kRefused;
            verdict.reason = "Code attribute in native or abstract methods";
        } else if (!has_no_code) {
            verdict.verdict = Verdict::kRefused;
            verdict.reason = "Absent Code attribute in method that is not native or abstract";
        }
        return verdict;
    }
    // The verdict stays kPassed unless something is thrown.
    try {
        CheckCode(klass, method_index, *code, lattice);
    } catch (const VerifyFailure& failure) {
        verdict.verdict = failure.verdict;
        verdict.offset = failure.offset;
        verdict.reason = failure.reason;
    }
    return verdict;
}

}  // namespace

std::vector<MethodVerdict> VerifyClass(const CClassFile& klass, const ClassHierarchy& hierarchy) {
    TypeLattice lattice(hierarchy, SummaryOf(klass));
    std::vector<MethodVerdict> verdicts;
    verdicts.reserve(klass.Methods().size());
    for (std::size_t index = 0; index < klass.Methods().size(); ++index) {
        const field_info& method = *klass.Methods()[index];
        const bool has_no_code = (method.AccessFlags() & (kAccNative | kAccAbstract)) != 0;
        // Such methods get no verdict, so positions in the result can differ from method indexes:
        // with method 1 abstract, the verdict of method 2 is at position 1. Callers should go by
        // method_index.
        if (has_no_code && !FindCodeAttribute(method)) continue;
        verdicts.push_back(VerifyWith(klass, index, lattice));
    }
    return verdicts;
}

MethodVerdict VerifyMethod(const CClassFile& klass, std::size_t method_index, const ClassHierarchy& hierarchy) {
    // Unlike VerifyClass, this also answers for an abstract or native method without code, with
    // kPassed.
    TypeLattice lattice(hierarchy, SummaryOf(klass));
    return VerifyWith(klass, method_index, lattice);
}

}  // namespace vel
