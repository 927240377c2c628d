#pragma once
// The second half of restoring debug information: every method with code gets a new
// LocalVariableTable that names each local slot "local_NN" and gives it one of five coarse types,
// found from the loads, stores and iinc instructions that touch it.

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
