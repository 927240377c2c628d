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

// Offsets are kept wide: code longer than 65,535 bytes loads into the model, and its ranges must
// be dropped, not wrapped, when the table's 16-bit fields are written.
struct VariableRecord {
    std::uint16_t slot;
    LocalVariableType type;
    std::size_t start;
    std::size_t length;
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
            if (offset >= record.start + record.length) continue;
            // A record of another type still covers this use: it ends where the new one begins.
            // Ranges are end-exclusive and end on an instruction, as the JVM requires.
            std::size_t end = record.start >= block_start_ ? offset : block_start_;
            record.length = end - record.start;
            start = end;
            closed = true;
            break;
        }
        if (!closed && known) return;
        records_.push_back({slot, type, start, code_.size() - start});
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

// What the tables of one run could not hold.
struct Shortfall {
    std::size_t tables_not_made = 0;
    std::size_t ranges_too_far = 0;  // variables whose range passes offset 65,535
};

void FillTable(CAttrLocalVariableTable& table, const std::vector<VariableRecord>& records, ConstantPool& pool,
               PoolNames& names, CLogger* object_logger, Shortfall& shortfall) {
    for (const auto& record : records) {
        if (record.start + record.length > 0xFFFF) {
            ++shortfall.ranges_too_far;
            continue;
        }
        std::uint16_t name = names.FindOrAdd(SlotName(record.slot));
        std::uint16_t descriptor = names.FindOrAdd(kDescriptors[record.type]);
        if (name == 0 || descriptor == 0) continue;
        auto start = static_cast<std::uint16_t>(record.start);
        auto length = static_cast<std::uint16_t>(record.length);
        table.items().push_back(
            std::make_unique<local_vars>(object_logger, &pool, start, length, name, descriptor, record.slot));
    }
}

// Puts `table` in place of the Code attribute's variable tables. The JVM matches every entry of a
// LocalVariableTypeTable with an entry of the LocalVariableTable by name, and no name survives the
// replacement, so the type tables go too.
void ReplaceTables(CAttrCode& code, const ConstantPool& pool, std::unique_ptr<attribute_info> table) {
    RemoveAttributesOfKind(code.Attributes(), pool, kAttrLocalVariableTable);
    RemoveAttributesOfKind(code.Attributes(), pool, kAttrLocalVariableTypeTable);
    code.Attributes().push_back(std::move(table));
}

RestoreResult Report(CLogger* messages, const PoolNames& names, const Shortfall& shortfall) {
    LogPoolFull(messages, names.NotAdded());
    if (messages && shortfall.ranges_too_far > 0) {
        messages->Log(kLogFailure, "Local variables past offset 65,535 cannot be recorded: %zu left out.\n",
                      shortfall.ranges_too_far);
    }
    bool complete = names.NotAdded() == 0 && shortfall.ranges_too_far == 0 && shortfall.tables_not_made == 0;
    return complete ? RestoreResult::kComplete : RestoreResult::kPartial;
}

}  // namespace

RestoreResult RestoreLocalVariables(CLogger* messages, CClassFile& klass, CLogger* object_logger) {
    ConstantPool& pool = klass.Pool();
    PoolNames names(pool, object_logger);
    Shortfall shortfall;
    std::size_t number = 0;
    for (auto& method : klass.Methods()) {
        LogAnalysing(messages, klass, *method, ++number);
        CAttrCode* code = FindCodeAttribute(*method);
        if (!code) continue;
        auto attribute = names.EmptyAttribute<CAttrLocalVariableTable>(kAttrLocalVariableTable);
        auto* table = attribute ? attribute->BodyAs<CAttrLocalVariableTable>() : nullptr;
        if (!table) {
            ++shortfall.tables_not_made;
            continue;
        }
        FillTable(*table, MethodAnalysis(*code).Run(), pool, names, object_logger, shortfall);
        ReplaceTables(*code, pool, std::move(attribute));
        // Replacing a table is a change even when the pool did not grow.
        klass.SetModified();
    }
    if (messages) messages->Log(kLogFailure, "\n");
    return Report(messages, names, shortfall);
}

}  // namespace vel
