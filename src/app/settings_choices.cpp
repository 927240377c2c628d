/*
 * Builds the list of Python versions to offer, finds the row of a version in it, and registers or
 * removes the shell verb to match a check box.
 */
#include "app/settings_choices.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "python/python_bridge.h"

namespace vel {

std::vector<PythonChoice> PythonChoices(const std::u16string& program_directory, int current) {
    std::vector<PythonChoice> choices{{0, u"None"}};
    // The table is newest first; the list shows the oldest first.
    for (auto row = kPythonVersions.rbegin(); row != kPythonVersions.rend(); ++row) {
        // With an error code the lookup does not throw; a failed one counts as not found.
        std::error_code error;
        const bool found = std::filesystem::exists(
            std::filesystem::path(program_directory) / row->bridge_library, error);
        if (found || row->version == current) choices.push_back({row->version, row->display_name});
    }
    return choices;
}

std::size_t PythonChoiceRow(const std::vector<PythonChoice>& choices, int version) {
    auto it = std::find_if(choices.begin(), choices.end(),
                           [version](const PythonChoice& choice) { return choice.version == version; });
    // The fallback relies on PythonChoices putting "None" first.
    return it == choices.end() ? 0 : static_cast<std::size_t>(it - choices.begin());
}

void ApplyShellVerbChoice(ShellVerb& verb, OwnerWindow owner, bool registered) {
    // Asking is off, so another program's verb comes back as kOtherProgram and meets neither
    // condition below. Quiet calls still report failures.
    const ShellVerbState state = verb.Check(owner, false);
    if (registered && state == ShellVerbState::kNone) verb.Register(owner, true);
    if (!registered && state == ShellVerbState::kThisProgram) verb.Unregister(owner, true);
}

}  // namespace vel
