#pragma once
// The rules behind the settings dialog: which Python versions it offers, and what its Save does
// with the shell verb.

#include <cstddef>
#include <string>
#include <vector>

#include "app/shell_verb.h"

namespace vel {

struct PythonChoice {
    int version;  // 0 for none
    std::u16string label;
};

// "None", then every Python version whose bridge is in `program_directory` (ending with "/"),
// oldest first. The version in use is offered even when its bridge is no longer there.
std::vector<PythonChoice> PythonChoices(const std::u16string& program_directory, int current);

// The row of `version`; row 0 ("None") when it is not offered.
std::size_t PythonChoiceRow(const std::vector<PythonChoice>& choices, int version);

// Checked: registers the verb quietly when there is none; a verb of another program is left as
// it is. Unchecked: unregisters the verb quietly when it is this program's own, without asking
// about another program's verb (which is not touched).
void ApplyShellVerbChoice(ShellVerb& verb, OwnerWindow owner, bool registered);

}  // namespace vel
