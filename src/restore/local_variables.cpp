#include "restore/local_variables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "base/text_convert.h"
#include "bytecode/instruction_walk.h"
#include "bytecode/opcode_table.h"
#include "model/attribute_types.h"
#include "restore/pool_names.h"
#include "restore/progress.h"

namespace vel {

namespace {

// The descriptor written for each type class, indexed by LocalVariableType.
constexpr std::array<const char16_t*, 5> kDescriptors = {u"Ljava/lang/Object;", u"D", u"F", u"I", u"J"};

struct VariableRecord {
    std::uint16_t slot;
    LocalVariableType type;
    std::uint16_t start;
    std::uint16_t length;
};

class MethodAnalysis {
public:
    MethodAnalysis(const CAttrCode& code) : code_(code.Code()) {
        for (const auto& entry : code.Exceptions()) handlers_.push_back(entry.get());
        std::stable_sort(handlers_.begin(), handlers_.end(), [](const exception_entry* a, const exception_entry* b) {
            return a->HandlerPc() < b->HandlerPc();
        });
    }

    const std::vector<VariableRecord>& Run() {
        ForEachCodeStep(code_, [&](const CodeStep& step) {
            if (step.instruction && step.instruction->row->local_type != kLocalNone) {
                if (auto slot = LocalVariableIndex(*step.instruction)) {
                    Record(*slot, step.instruction->row->local_type, step.offset);
                }
            }
            MoveBlockStart(step.opcode, step.offset + step.length);
        });
        return records_;
    }

private:
    void Record(std::uint16_t slot, LocalVariableType type, std::size_t offset) {
        bool known = false;
        std::size_t start = block_start_;
        bool closed = false;
        for (auto& record : records_) {
            if (record.slot != slot) continue;
            if (record.type == type) {
                known = true;
                continue;
            }
            if (offset >= std::size_t{record.start} + record.length) continue;
            // A record of another type still covers this use: it ends where the new one begins.
            // Ranges are end-exclusive and end on an instruction, as the JVM requires.
            std::size_t end = record.start >= block_start_ ? offset : block_start_;
            record.length = static_cast<std::uint16_t>(end - record.start);
            start = end;
            closed = true;
            break;
        }
        if (!closed && known) return;
        records_.push_back({slot, type, static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(code_.size() - start)});
    }

    void MoveBlockStart(std::uint8_t opcode, std::size_t next_offset) {
        if (EndsStraightLine(opcode)) {
            block_start_ = next_offset;
            return;
        }
        auto handler = std::lower_bound(handlers_.begin(), handlers_.end(), block_start_,
                                        [](const exception_entry* e, std::size_t pc) { return e->HandlerPc() < pc; });
        if (handler != handlers_.end() && (*handler)->HandlerPc() <= next_offset) block_start_ = (*handler)->HandlerPc();
    }

    std::span<const std::uint8_t> code_;
    std::vector<const exception_entry*> handlers_;  // sorted by handler_pc
    std::vector<VariableRecord> records_;
    std::size_t block_start_ = 0;
};

std::u16string SlotName(std::uint16_t slot) {
    char name[16];
    std::snprintf(name, sizeof name, "local_%02d", slot);
    return AsciiToUtf16(name);
}

void FillTable(CAttrLocalVariableTable& table, const std::vector<VariableRecord>& records, ConstantPool& pool,
               PoolNames& names, CLogger* object_logger) {
    for (const auto& record : records) {
        std::uint16_t name = names.FindOrAdd(SlotName(record.slot));
        std::uint16_t descriptor = names.FindOrAdd(kDescriptors[record.type]);
        if (name == 0 || descriptor == 0) continue;
        table.items().push_back(std::make_unique<local_vars>(object_logger, &pool, record.start, record.length, name,
                                                             descriptor, record.slot));
    }
}

}  // namespace

bool RestoreLocalVariables(CLogger* messages, CClassFile& klass, CLogger* object_logger) {
    ConstantPool& pool = klass.Pool();
    PoolNames names(pool, object_logger);
    std::size_t number = 0;
    for (auto& method : klass.Methods()) {
        LogAnalysing(messages, klass, *method, ++number);
        CAttrCode* code = FindCodeAttribute(*method);
        if (!code) continue;
        auto attribute = names.EmptyAttribute<CAttrLocalVariableTable>(kAttrLocalVariableTable);
        auto* table = attribute ? attribute->BodyAs<CAttrLocalVariableTable>() : nullptr;
        if (!table) continue;
        FillTable(*table, MethodAnalysis(*code).Run(), pool, names, object_logger);
        RemoveAttributesOfKind(code->Attributes(), pool, kAttrLocalVariableTable);
        code->Attributes().push_back(std::move(attribute));
        // Replacing a table is a change even when the pool did not grow.
        klass.SetModified();
    }
    if (messages) messages->Log(kLogFailure, "\n");
    return true;
}

}  // namespace vel
