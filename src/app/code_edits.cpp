#include "app/code_edits.h"

#include <string>
#include <utility>

#include "base/text_convert.h"
#include "bytecode/instruction_length.h"
#include "text/instruction_assembly.h"
#include "verify/frame_computation.h"

namespace vel {

namespace {

// A change of the Code body at `location`; fails when there is none.
template <typename Edit>
Document::Change OnCode(CodeLocation location, Edit edit) {
    return [location = std::move(location), edit = std::move(edit)](CClassFile& klass) mutable {
        CAttrCode* code = CodeAt(klass, location);
        return code && edit(klass, *code);
    };
}

template <typename List>
bool EraseAt(List& list, std::size_t position) {
    if (position >= list.size()) return false;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

void Store(exception_entry& entry, const ExceptionEntryValues& values) {
    entry.SetStartPc(values.start_pc);
    entry.SetEndPc(values.end_pc);
    entry.SetHandlerPc(values.handler_pc);
    entry.SetCatchType(values.catch_type);
}

// What one instruction edit does to the code at `location`: which bytes go (`removed` from `at`)
// and which come (the text's instructions, read for where they will stand).
struct InstructionSplice {
    std::size_t at = 0;
    std::size_t removed = 0;
    std::u16string text;
    SplicePlace place = SplicePlace::kBefore;
};

// The length of the whole instruction at `offset`; none when none starts there.
std::optional<std::size_t> InstructionLengthAt(const CAttrCode& code, std::size_t offset) {
    const InstructionSize size = InstructionLength(code.Code(), offset);
    if (!size || offset + size.length > code.Code().size()) return std::nullopt;
    return size.length;
}

bool Refuse(InstructionEditReport& report, std::u16string error) {
    report.error = std::move(error);
    return false;
}

// Notes go to the report and to the class's log, where the other commands' messages go.
void Note(CClassFile& klass, InstructionEditReport& report, const std::string& note) {
    report.notes.push_back(Utf8ToUtf16(note));
    if (klass.logger()) klass.logger()->Log(kLogFailure, "%s", note.c_str());
}

// Reads the text, splices its instructions in and reports. The pool gains the constants the text
// named only when the whole edit succeeds (a failed command is taken back by the document).
bool SpliceText(CClassFile& klass, CAttrCode& code, const InstructionSplice& splice, InstructionEditReport& report) {
    AssembledInstructions assembled = AssembleInstructions(splice.text, splice.at, klass.Pool(), klass.logger());
    if (!assembled.ok()) return Refuse(report, assembled.error);
    MethodEditResult result =
        SpliceInstructions(code, klass.Pool(), splice.at, splice.removed, assembled.bytes, splice.place);
    if (!result.ok) return Refuse(report, Utf8ToUtf16(result.error));
    for (const std::string& note : result.notes) Note(klass, report, note);
    return true;
}

// The method's frames computed anew after the splice. Code the computation cannot follow keeps
// the frames the splice moved: the edit stands, and the check before saving will name the fault.
void RecomputeMethodFrames(CClassFile& klass, const CodeLocation& location, const ClassHierarchy& hierarchy,
                           InstructionEditReport& report) {
    // Only a method's own Code attribute has frames the JVM reads.
    if (location.owner != CodeLocation::Owner::kMethod || location.attributes.size() != 1) return;
    FrameComputation frames = RecomputeFrames(klass, location.member, hierarchy);
    if (!frames.ok) {
        Note(klass, report,
             "Stack map frames moved but not computed anew: " + frames.error + " at offset " +
                 std::to_string(frames.offset));
        return;
    }
    for (const std::string& note : frames.notes) Note(klass, report, note);
}

// A change that works out its splice from the code as it is when it runs.
template <typename MakeSplice>
Document::Change InstructionChange(CodeLocation location, InstructionEditOptions options, MakeSplice make_splice) {
    if (!options.report) options.report = std::make_shared<InstructionEditReport>();
    return [location = std::move(location), options = std::move(options), make_splice](CClassFile& klass) {
        InstructionEditReport& report = *options.report;
        report = {};
        CAttrCode* code = CodeAt(klass, location);
        if (!code) return Refuse(report, u"The code is no longer in the class.");
        std::optional<InstructionSplice> splice = make_splice(*code);
        if (!splice) return Refuse(report, u"No instruction starts at this offset.");
        if (!SpliceText(klass, *code, *splice, report)) return false;
        if (options.hierarchy) RecomputeMethodFrames(klass, location, *options.hierarchy, report);
        return true;
    };
}

}  // namespace

ExceptionEntryValues ValuesOf(const exception_entry& entry) {
    return {entry.StartPc(), entry.EndPc(), entry.HandlerPc(), entry.CatchType()};
}

Document::Change SetMaxValueChange(CodeLocation location, bool stack, std::uint16_t value) {
    return OnCode(std::move(location), [stack, value](CClassFile&, CAttrCode& code) {
        if (stack) code.SetMaxStack(value);
        else code.SetMaxLocals(value);
        return true;
    });
}

Document::Change ReplaceCodeBytesChange(CodeLocation location, std::vector<std::uint8_t> bytes) {
    return OnCode(std::move(location), [bytes = std::move(bytes)](CClassFile&, CAttrCode& code) {
        code.Code() = bytes;
        return true;
    });
}

Document::Change SetExceptionChange(CodeLocation location, std::size_t position, ExceptionEntryValues values) {
    return OnCode(std::move(location), [position, values](CClassFile&, CAttrCode& code) {
        if (position >= code.Exceptions().size()) return false;
        Store(*code.Exceptions()[position], values);
        return true;
    });
}

Document::Change AddExceptionChange(CodeLocation location, ExceptionEntryValues values) {
    return OnCode(std::move(location), [values](CClassFile& klass, CAttrCode& code) {
        code.Exceptions().push_back(std::make_unique<exception_entry>(klass.logger(), &klass.Pool(), values.start_pc,
                                                                      values.end_pc, values.handler_pc,
                                                                      values.catch_type));
        return true;
    });
}

Document::Change DeleteExceptionChange(CodeLocation location, std::size_t position) {
    return OnCode(std::move(location),
                  [position](CClassFile&, CAttrCode& code) { return EraseAt(code.Exceptions(), position); });
}

Document::Change MoveExceptionChange(CodeLocation location, std::size_t position, bool up) {
    return OnCode(std::move(location), [position, up](CClassFile&, CAttrCode& code) {
        auto& table = code.Exceptions();
        if (position >= table.size() || (up ? position == 0 : position + 1 >= table.size())) return false;
        std::swap(table[position], table[up ? position - 1 : position + 1]);
        return true;
    });
}

Document::Change DeleteCodeAttributeChange(CodeLocation location, std::size_t position) {
    return OnCode(std::move(location),
                  [position](CClassFile&, CAttrCode& code) { return EraseAt(code.Attributes(), position); });
}

Document::Change InsertInstructionsChange(CodeLocation location, std::size_t offset, SplicePlace place,
                                          std::u16string text, InstructionEditOptions options) {
    return InstructionChange(std::move(location), std::move(options),
                             [offset, place, text = std::move(text)](const CAttrCode& code) -> std::optional<InstructionSplice> {
                                 // An empty code takes its first instructions at 0.
                                 if (code.Code().empty() && offset == 0) return InstructionSplice{0, 0, text, place};
                                 std::optional<std::size_t> length = InstructionLengthAt(code, offset);
                                 if (!length) return std::nullopt;
                                 const std::size_t at = place == SplicePlace::kAfter ? offset + *length : offset;
                                 return InstructionSplice{at, 0, text, place};
                             });
}

Document::Change DeleteInstructionChange(CodeLocation location, std::size_t offset, InstructionEditOptions options) {
    return InstructionChange(std::move(location), std::move(options),
                             [offset](const CAttrCode& code) -> std::optional<InstructionSplice> {
                                 std::optional<std::size_t> length = InstructionLengthAt(code, offset);
                                 if (!length) return std::nullopt;
                                 return InstructionSplice{offset, *length, {}, SplicePlace::kBefore};
                             });
}

Document::Change ReplaceInstructionChange(CodeLocation location, std::size_t offset, std::u16string text,
                                          InstructionEditOptions options) {
    return InstructionChange(std::move(location), std::move(options),
                             [offset, text = std::move(text)](const CAttrCode& code) -> std::optional<InstructionSplice> {
                                 std::optional<std::size_t> length = InstructionLengthAt(code, offset);
                                 if (!length) return std::nullopt;
                                 return InstructionSplice{offset, *length, text, SplicePlace::kBefore};
                             });
}

}  // namespace vel
