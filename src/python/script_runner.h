#pragma once
// Decryption scripts: putting the program's scripts folder on the interpreter's module search
// path, loading a script file, and running a script over the bytes of one Utf8 constant through
// the loaded bridge.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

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

// Asks for a script file ("Python .py files" or "All files"; it must exist) and returns all its
// bytes. None when the user cancels or the file cannot be read; the reader's message then goes to
// `logger` only.
std::optional<std::string> LoadScriptFile(UserInteraction& interaction, CLogger* logger, OwnerWindow owner);

// Runs the script's vm_decryptUTF8 over the entry's stored bytes, including the terminating zero,
// and returns a new Utf8 constant (made with `logger`) whose string is exactly the bytes the
// script returned. Carriage returns are removed from `script` first, in place.
//
// None when no bridge is bound (silently), when the script fails (the bridge's message and the
// Python traceback are shown in a text report owned by `owner`, or the message alone in a message
// box when the traceback cannot be had), or when the result is longer than a Utf8 constant can
// hold (a message box says so).
std::unique_ptr<CONSTANT_Utf8_info> DecryptUtf8Entry(const PythonBridge& bridge, UserInteraction& interaction,
                                                     CLogger* logger, OwnerWindow owner,
                                                     const CONSTANT_Utf8_info& entry, std::string& script);

}  // namespace vel
