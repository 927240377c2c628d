#pragma once
// The question the restore dialog asks before a run would replace debug attributes the class
// already has.

#include <optional>
#include <string>

#include "model/class_file.h"

namespace vel {

inline constexpr const char16_t* kOverwriteQuestionTitle = u"Overwrite existing attributes?";

// The question's text, naming each kind of attribute the chosen halves would replace: the
// class's SourceFile and the methods' LineNumberTable when `line_numbers` is chosen, their
// LocalVariableTable and LocalVariableTypeTable when `local_variables` is. None when the run
// replaces nothing, so there is nothing to ask.
std::optional<std::u16string> OverwriteQuestion(const CClassFile& klass, bool line_numbers, bool local_variables);

}  // namespace vel
