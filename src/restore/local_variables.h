#pragma once
// The second half of restoring debug information: every method with code gets a new
// LocalVariableTable that names each local slot that its loads, stores and iinc instructions touch
// "local_NN", with one of five coarse types. A slot gets one variable for each stretch of code in
// which it definitely holds a value of one type (parameters and the receiver from the first
// instruction on), so that a debugger can read every visible variable at every instruction.

#include "base/logger.h"
#include "model/class_file.h"
#include "restore/restore_result.h"

namespace vel {

// Replaces the LocalVariableTable of every Code attribute, and drops its LocalVariableTypeTables,
// whose entries would match no variable of the new table. Progress goes to `messages` at level 1;
// new model objects get `object_logger`. Never fails: it is partial, and says why in `messages`,
// when the constant pool is full (a method whose table cannot be made is skipped, a variable whose
// name cannot be added is left out) or when a range passes offset 65,535 (left out, never wrapped).
RestoreResult RestoreLocalVariables(CLogger* messages, CClassFile& klass, CLogger* object_logger);

}  // namespace vel
