#pragma once
// The second half of restoring debug information: every method with code gets a new
// LocalVariableTable that names each local slot "local_NN" and gives it one of five coarse types,
// found from the loads, stores and iinc instructions that touch it.

#include "base/logger.h"
#include "model/class_file.h"

namespace vel {

// Replaces the LocalVariableTable of every Code attribute. Progress goes to `messages` at level 1;
// new model objects get `object_logger`. Always succeeds once it has run through the methods: a
// method whose table cannot be made is skipped.
bool RestoreLocalVariables(CLogger* messages, CClassFile& klass, CLogger* object_logger);

}  // namespace vel
