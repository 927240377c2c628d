/*
 * Compares each class a save would write with its last saved bytes, verifies the methods whose
 * code differs and asks the user when the verifier refuses one. ConfirmSaveOfChangedCode drives
 * the check: WindowHierarchy supplies the classes to verify against, CheckDocument reloads the
 * saved bytes and hands the positions from MethodsWithChangedCode to CheckMethods, and
 * SaveCheckQuestion turns the collected results into text. An empty text means there is nothing to
 * ask. No class is written here; the caller acts on the returned bool.
 */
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

// Gives no key when either index leads to no Utf8 constant. MethodsWithChangedCode leaves such a
// saved method out of its map and counts such a current method as changed, so a name that cannot
// be read leads to a check and not to a skipped one.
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

// "method main([Ljava/lang/String;)V at offset 12: Expecting a stackmap frame at branch target 9",
// after "com/x/Y.class, " in a workspace.
std::u16string VerdictLine(std::u16string_view class_name, const MethodVerdict& verdict) {
    // An empty class name drops the prefix. The line brings its own line break, so
    // SaveCheckQuestion can simply append one after another.
    std::u16string line = class_name.empty() ? std::u16string{} : std::u16string(class_name) + u", ";
    return line + u"method " + Utf8ToUtf16(verdict.method) + u" at offset " +
           Utf8ToUtf16(std::to_string(verdict.offset)) + u": " + Utf8ToUtf16(verdict.reason) + u"\n";
}

// The changed methods of the document's class, checked; none without a class.
std::optional<SaveCheckResult> CheckDocument(const Document& document, const ClassHierarchy& hierarchy) {
    const CClassFile* klass = document.Class();
    if (!klass) return std::nullopt;
    // Stays empty when the document has no saved bytes or they do not load. MethodsWithChangedCode
    // then gets null, and every method with code is verified.
    std::optional<CClassFile> saved;
    if (const auto& bytes = document.SavedBytes()) {
        saved.emplace(nullptr);
        // The loader wants a name; this copy is never written.
        if (!saved->LoadFromBytes(*bytes, "saved.class")) saved.reset();
    }
    // These are positions in the method list of `klass`, not of `saved`, so CheckMethods must get
    // the same `klass`.
    const std::vector<std::size_t> changed = MethodsWithChangedCode(*klass, saved ? &*saved : nullptr);
    return CheckMethods(*klass, changed, hierarchy);
}

}  // namespace

// Matches methods by key and not by position, so reordering alone changes nothing. If a()V and
// b()V were saved and the class now holds a()V untouched, b()V edited and a new c()V, the result
// is {1, 2}. A method that was deleted since the save is not reported, as it has no position in
// `now`.
std::vector<std::size_t> MethodsWithChangedCode(const CClassFile& now, const CClassFile* saved) {
    // The pointers lead into `saved` and are used only during this call.
    std::map<MethodKey, const field_info*> saved_methods;
    if (saved) {
        for (const auto& method : saved->Methods()) {
            // emplace keeps the first entry when two saved methods share a key.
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
        // The end test must come first, since `found` is dereferenced after it. A saved method
        // without a Code attribute gives an empty optional, which differs from any code, so a
        // method that has gained a body counts as changed.
        if (found == saved_methods.end() || CodeBytes(*found->second) != code) changed.push_back(i);
    }
    return changed;
}

// Sorts the verdicts into refused and unknown; one of any other kind is dropped. `class_name`
// stays empty for the caller to fill in.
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
    return SaveCheckQuestion(std::span(&result, 1));
}

// Returns an empty text unless some class has a refused method. With three results, one refused,
// one with unknown verdicts alone and one with neither, `refusing_classes` ends at 1: the wording
// is singular, and only the refused class is listed.
std::u16string SaveCheckQuestion(std::span<const SaveCheckResult> classes) {
    std::u16string refused;
    std::u16string unknown;
    std::size_t refusing_classes = 0;
    for (const SaveCheckResult& result : classes) {
        // This passes over the unknown verdicts of the class as well, so they appear only for a
        // class that also has a refusal.
        if (!result.Refused()) continue;
        ++refusing_classes;
        for (const MethodVerdict& verdict : result.refused) refused += VerdictLine(result.class_name, verdict);
        for (const MethodVerdict& verdict : result.unknown) unknown += VerdictLine(result.class_name, verdict);
    }
    if (refused.empty()) return {};
    std::u16string text = refusing_classes == 1 ? u"The JVM would refuse to load this class. Its verifier rejects\n\n"
                                                : u"The JVM would refuse to load these classes. Its verifier rejects\n\n";
    text += refused;
    if (!unknown.empty()) text += u"\nNot checked, because a class they need was not found:\n" + unknown;
    return text + (refusing_classes == 1 ? u"\nSave anyway writes the class as it is; Cancel writes nothing."
                                         : u"\nSave anyway writes the classes as they are; Cancel writes nothing.");
}

// Null when there is neither a workspace nor a class, which ConfirmSaveOfChangedCode takes as
// nothing to check.
std::shared_ptr<const ClassHierarchy> WindowHierarchy(AppContext& context) {
    if (context.workspace) return HierarchyForWorkspace(*context.workspace);
    const CClassFile* klass = context.document.Class();
    return klass ? HierarchyForClass(*klass) : nullptr;
}

bool ConfirmSaveOfChangedCode(AppContext& context, OwnerWindow owner) {
    // Held until the function returns, because CheckDocument receives only a reference to it.
    const std::shared_ptr<const ClassHierarchy> hierarchy = WindowHierarchy(context);
    if (!hierarchy) return true;
    std::vector<SaveCheckResult> results;
    if (context.workspace) {
        // A workspace writes every changed class at once, the shown one and those left behind.
        for (std::size_t entry : context.workspace->ChangedClasses()) {
            const Document* document = std::as_const(*context.workspace).DocumentOf(entry);
            // An entry without a document, or whose document has no class, gives no result and is
            // skipped.
            std::optional<SaveCheckResult> result = document ? CheckDocument(*document, *hierarchy) : std::nullopt;
            if (!result) continue;
            // CheckDocument does not know the entry, so the name is added here. The single-class
            // branch below leaves it empty, and VerdictLine then omits it.
            result->class_name = context.workspace->EntryName(entry);
            results.push_back(std::move(*result));
        }
    } else if (auto result = CheckDocument(context.document, *hierarchy)) {
        results.push_back(std::move(*result));
    }
    const std::u16string question = SaveCheckQuestion(results);
    if (question.empty()) return true;
    // kOk is the answer that stands for "Save anyway"; with any other the save must not go on.
    return context.interaction->ShowMessage(owner, kCheckCaption, question, MessageIcon::kWarning,
                                            MessageButtons::kSaveAnywayCancel) == MessageAnswer::kOk;
}

}  // namespace vel
