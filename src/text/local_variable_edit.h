#pragma once
// The five edits of the LocalVariableTable editor for one entry: the texts they show, and storing
// what the user changed back into the entry. Only a field whose text the user changed is stored,
// so showing an entry and storing it again never changes the class, whatever odd values it holds
// (a name index of 0, an index beyond the pool, a later duplicate of a name).

#include <cstdint>
#include <string>

#include "model/constant_pool.h"
#include "model/table_entries.h"

namespace vel {

struct LocalVariableTexts {
    std::u16string start_pc;    // "0x%04X"
    std::u16string length;      // "0x%04X"
    std::u16string index;       // decimal
    std::u16string name;        // the index text of the name index
    std::u16string descriptor;  // the index text of the descriptor index

    bool operator==(const LocalVariableTexts&) const = default;
};

LocalVariableTexts LocalVariableTextsOf(const ConstantPool& pool, const local_vars& entry);

enum class LocalVariableStore {
    kUnchanged,  // no field changed its value
    kChanged,    // at least one field took a new value
    kRefused,    // a changed field cannot be stored (see below); nothing was stored
};

// Stores the fields whose text in `edited` differs from `shown` (what the edits showed for the
// entry). Start PC and length are read as "0x" and hexadecimal digits, the slot index as decimal
// digits, each in 0 to 65,535, blanks around them allowed. A changed name or descriptor becomes the
// index of the first Utf8 entry with that text, appended to the pool when there is none. A number
// that is not one, or a text that cannot be added (more than 65,535 bytes, a full pool), refuses
// the whole store: nothing is stored and the pool is as it was. Sets nothing else: the caller marks
// the class modified on kChanged.
LocalVariableStore StoreLocalVariableTexts(ConstantPool& pool, CLogger* logger, local_vars& entry,
                                           const LocalVariableTexts& shown, const LocalVariableTexts& edited);

}  // namespace vel
