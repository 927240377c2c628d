#include "app/save_check.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "app/edit_draft.h"
#include "app/verify_context.h"
#include "base/text_convert.h"
#include "model/code_attribute.h"
#include "model/field_info.h"

namespace vel {

namespace {

constexpr char16_t kCheckCaption[] = u"Vellmora - Save ?";

// A method by its name and descriptor bytes, which stay when constants are added or code edited.
using MethodKey = std::pair<std::string, std::string>;

std::optional<MethodKey> KeyOf(const CClassFile& klass, const field_info& method) {
    const CONSTANT_Utf8_info* name = Utf8At(klass.Pool(), method.NameIndex());
    const CONSTANT_Utf8_info* descriptor = Utf8At(klass.Pool(), method.DescriptorIndex());
    if (!name || !descriptor) return std::nullopt;
    return MethodKey{std::string(name->String()), std::string(descriptor->String())};
}

// The bytes of the method's Code attribute; none without one.
std::optional<std::vector<std::uint8_t>> CodeBytes(const field_info& method) {
    const CAttrCode* code = FindCodeAttribute(method);
    if (!code) return std::nullopt;
    return WrittenBytes(*code);
}

// "method main([Ljava/lang/String;)V at offset 12: Expecting a stackmap frame at branch target 9"
std::u16string VerdictLine(const MethodVerdict& verdict) {
    return u"method " + Utf8ToUtf16(verdict.method) + u" at offset " + Utf8ToUtf16(std::to_string(verdict.offset)) +
           u": " + Utf8ToUtf16(verdict.reason) + u"\n";
}

}  // namespace

std::vector<std::size_t> MethodsWithChangedCode(const CClassFile& now, const CClassFile* saved) {
    std::map<MethodKey, const field_info*> saved_methods;
    if (saved) {
        for (const auto& method : saved->Methods()) {
            if (auto key = KeyOf(*saved, *method)) saved_methods.emplace(std::move(*key), method.get());
        }
    }
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < now.Methods().size(); ++i) {
        const field_info& method = *now.Methods()[i];
        std::optional<std::vector<std::uint8_t>> code = CodeBytes(method);
        if (!code) continue;  // nothing to verify; the verifier checks that such methods may lack code
        auto key = KeyOf(now, method);
        auto found = key ? saved_methods.find(*key) : saved_methods.end();
        if (found == saved_methods.end() || CodeBytes(*found->second) != code) changed.push_back(i);
    }
    return changed;
}

SaveCheckResult CheckMethods(const CClassFile& klass, std::span<const std::size_t> methods,
                             const ClassHierarchy& hierarchy) {
    SaveCheckResult result;
    for (std::size_t index : methods) {
        MethodVerdict verdict = VerifyMethod(klass, index, hierarchy);
        if (verdict.verdict == Verdict::kRefused) result.refused.push_back(std::move(verdict));
        else if (verdict.verdict == Verdict::kUnknown) result.unknown.push_back(std::move(verdict));
    }
    return result;
}

std::u16string SaveCheckQuestion(const SaveCheckResult& result) {
    if (!result.Refused()) return {};
    std::u16string text = u"The JVM would refuse to load this class. Its verifier rejects\n\n";
    for (const MethodVerdict& verdict : result.refused) text += VerdictLine(verdict);
    if (!result.unknown.empty()) {
        text += u"\nNot checked, because a class they need was not found:\n";
        for (const MethodVerdict& verdict : result.unknown) text += VerdictLine(verdict);
    }
    return text + u"\nSave anyway writes the class as it is; Cancel writes nothing.";
}

std::shared_ptr<const ClassHierarchy> WindowHierarchy(AppContext& context) {
    if (context.workspace) return HierarchyForWorkspace(*context.workspace);
    const CClassFile* klass = context.document.Class();
    return klass ? HierarchyForClass(*klass) : nullptr;
}

bool ConfirmSaveOfChangedCode(AppContext& context, OwnerWindow owner) {
    CClassFile* klass = context.document.Class();
    if (!klass) return true;
    std::optional<CClassFile> saved;
    if (const auto& bytes = context.document.SavedBytes()) {
        saved.emplace(nullptr);
        // The loader wants a name; this copy is never written.
        if (!saved->LoadFromBytes(*bytes, "saved.class")) saved.reset();
    }
    const std::vector<std::size_t> changed = MethodsWithChangedCode(*klass, saved ? &*saved : nullptr);
    if (changed.empty()) return true;
    const std::shared_ptr<const ClassHierarchy> hierarchy = WindowHierarchy(context);
    const std::u16string question = SaveCheckQuestion(CheckMethods(*klass, changed, *hierarchy));
    if (question.empty()) return true;
    return context.interaction->ShowMessage(owner, kCheckCaption, question, MessageIcon::kWarning,
                                            MessageButtons::kSaveAnywayCancel) == MessageAnswer::kOk;
}

}  // namespace vel
