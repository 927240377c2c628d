#pragma once
// The body class of every attribute kind, by name.

#include "model/attribute_bodies.h"
#include "model/code_attribute.h"
#include "model/stack_map_frame.h"
#include "model/table_entries.h"

namespace vel {

using CAttrConstantValue = CAttrU16;         // constantvalue_index
using CAttrSourceFile = CAttrU16;            // sourcefile_index
using CAttrSignature = CAttrU16;             // signature_index
using CAttrEnclosingMethod = CAttrU16U16;    // class_index, method_index
using CAttrExceptions = CAttrTable<uX_dynStruct<unsigned short>>;
using CAttrInnerClasses = CAttrTable<inner_class>;
using CAttrLineNumberTable = CAttrTable<line_number_tab>;
using CAttrLocalVariableTable = CAttrTable<local_vars>;
using CAttrStackMap = CAttrTable<stack_map_frame_cldc>;

}  // namespace vel
