#include "restore/local_variables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "base/text_convert.h"
#include "bytecode/control_flow.h"
#include "bytecode/instruction.h"
#include "bytecode/opcode_table.h"
#include "model/attribute_types.h"
#include "restore/pool_names.h"
#include "restore/progress.h"
#include "restore/slot_ranges.h"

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

constexpr std::uint16_t kAccStatic = 0x0008;

// What the slots hold when the method is called: the receiver of an instance method, then the
// parameters of the descriptor (a long or double takes two slots, the second holding nothing of
// its own). A descriptor that does not parse gives what was read up to the fault.
std::vector<LocalVariableType> EntrySlots(const CClassFile& klass, const field_info& method) {
    std::vector<LocalVariableType> slots;
    if (!(method.AccessFlags() & kAccStatic)) slots.push_back(kLocalReference);
    const CONSTANT_Utf8_info* descriptor = Utf8At(klass.Pool(), method.DescriptorIndex());
    if (!descriptor) return slots;
    const std::u16string text = descriptor->Text();
    if (text.empty() || text[0] != u'(') return slots;
    for (std::size_t i = 1; i < text.size() && text[i] != u')'; ++i) {
        switch (text[i]) {
            case u'B': case u'C': case u'I': case u'S': case u'Z': slots.push_back(kLocalInt); break;
            case u'F': slots.push_back(kLocalFloat); break;
            case u'J': slots.insert(slots.end(), {kLocalLong, kLocalNone}); break;
            case u'D': slots.insert(slots.end(), {kLocalDouble, kLocalNone}); break;
            case u'[':
            case u'L': {
                while (i < text.size() && text[i] == u'[') ++i;
                if (i < text.size() && text[i] == u'L') i = text.find(u';', i);
                if (i >= text.size()) return slots;
                slots.push_back(kLocalReference);
                break;
            }
            default: return slots;
        }
    }
    return slots;
}

// The slots that the code's loads, stores and iinc name, each once, in ascending order.
std::vector<std::uint16_t> NamedSlots(const ControlFlowGraph& graph) {
    std::vector<std::uint16_t> slots;
    for (const CodeStep& step : graph.Steps()) {
        if (!step.instruction || step.instruction->row->local_type == kLocalNone) continue;
        if (auto slot = LocalVariableIndex(*step.instruction)) slots.push_back(*slot);
    }
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    return slots;
}

// A variable for each stretch of code in which a slot that the code uses definitely holds a value
// of one type: a debugger can read every variable wherever it is visible.
std::vector<VariableRecord> MethodVariables(const CClassFile& klass, const field_info& method, const CAttrCode& code) {
    std::vector<HandlerRange> handlers;
    for (const auto& entry : code.Exceptions()) handlers.push_back({entry->StartPc(), entry->EndPc(), entry->HandlerPc()});
    const ControlFlowGraph graph(code.Code(), handlers);
    const std::vector<LocalVariableType> entry = EntrySlots(klass, method);
    std::vector<VariableRecord> records;
    for (const SlotRange& range : DefiniteSlotRanges(graph, entry, NamedSlots(graph))) {
        records.push_back({range.slot, range.type, range.start, range.end - range.start});
    }
    return records;
}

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
        FillTable(*table, MethodVariables(klass, *method, *code), pool, names, object_logger, shortfall);
        ReplaceTables(*code, pool, std::move(attribute));
        // Replacing a table is a change even when the pool did not grow.
        klass.SetModified();
    }
    if (messages) messages->Log(kLogFailure, "\n");
    return Report(messages, names, shortfall);
}

}  // namespace vel
