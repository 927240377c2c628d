#include "app/code_edits.h"

#include <utility>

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

}  // namespace vel
