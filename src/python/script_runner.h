#pragma once
// Decryption scripts: putting the program's scripts folder on the interpreter's module search
// path, loading a script file, and running a script over the bytes of one Utf8 constant through
// the loaded bridge.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/logger.h"
#include "base/user_interaction.h"
#include "model/constant_pool_entry.h"
#include "python/python_bridge.h"

namespace vel {

// The function every decryption script defines.
inline constexpr const char* kScriptFunctionName = "vm_decryptUTF8";

// Appends `directory` to the process's PYTHONPATH, joined with ":"; an unset or empty PYTHONPATH
// becomes the directory alone. Nothing changes when the directory is already one of its entries.
// False, with nothing changed, when the directory is empty, holds ":" (which PYTHONPATH cannot
// carry) or cannot be encoded, or the environment cannot be changed. The interpreter reads the
// variable when it starts, so this is called before a bridge is loaded.
bool AddScriptsToPythonPath(const std::u16string& directory);

struct ScriptFile {
    std::u16string path;
    std::string text;  // all the file's bytes
};

// Asks for a script file ("Python .py files" or "All files"; it must exist), starting in
// `directory` (empty: the chooser's own choice), and reads it. None when the user cancels or the
// file cannot be read; the reader's message then goes to `logger` only.
std::optional<ScriptFile> LoadScriptFile(UserInteraction& interaction, CLogger* logger, OwnerWindow owner,
                                         const std::u16string& directory = {});

// What one run of a script over the bytes of one constant gave.
struct ScriptOutcome {
    // The bytes the script returned; none when the run failed.
    std::optional<std::vector<std::uint8_t>> output;
    // Why the run failed: the bridge's message ("PyObject_CallObject failed.").
    std::u16string message;
    // Python's report of the error, with its traceback; empty when the failure raised nothing in
    // Python (a result that breaks the script contract), none when the report cannot be had.
    std::optional<std::string> python_error;
};

// Runs the script's vm_decryptUTF8 over `input` (a Utf8 constant's stored bytes, including the
// terminating zero) through the bridge. Carriage returns are removed from `script` first, in place.
// May be called from any thread; the bridge makes one run at a time.
ScriptOutcome RunDecryptScript(const BridgeEntryPoints& bridge, std::string& script,
                               std::span<const std::uint8_t> input);

// The line of Python's error report that says what went wrong ("ValueError: bad key"): its last
// line; empty when there is none.
std::string PythonExceptionText(std::string_view python_error);

// Shows why a run of the script called `script_name` gave nothing: the exception Python raised (or
// the bridge's message when Python raised none) and Python's whole report below it, in a text
// report owned by `owner`; in a message box when Python's report cannot be had.
void ReportScriptFailure(UserInteraction& interaction, OwnerWindow owner, std::u16string_view script_name,
                         const ScriptOutcome& outcome);

// The new Utf8 constant (made with `logger`) whose string is exactly the bytes of a successful run.
// None when the run failed (reported as above) or its result is longer than a Utf8 constant can
// hold (a message box says so).
std::unique_ptr<CONSTANT_Utf8_info> DecryptedEntry(const ScriptOutcome& outcome, UserInteraction& interaction,
                                                   CLogger* logger, OwnerWindow owner,
                                                   std::u16string_view script_name);

}  // namespace vel
