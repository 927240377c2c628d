#pragma once
// The program's side of the Python bridge: choosing a Python version, loading its interpreter
// library and the bridge library built against it, and binding the bridge's three exports. One
// bridge is loaded at a time; loading another one unloads the first.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "bridge/pyvel_api.h"

namespace vel {

// One Python version the program knows: its interpreter library and the bridge built against it.
struct PythonVersionInfo {
    int version;                      // the minor version as a number: 311 for Python 3.11
    const char* interpreter_library;  // loaded by plain name, from the system's library path
    const char* bridge_library;       // loaded from the program directory
    const char16_t* display_name;     // as the settings list it: "Python 3.11"
};

// Newest first: the order in which LoadNewestPython tries them.
extern const std::array<PythonVersionInfo, 6> kPythonVersions;

// The row of `version`; none for a version the program does not know.
const PythonVersionInfo* FindPythonVersion(int version);

// The four entry points of a bridge: all present or none at all.
struct BridgeEntryPoints {
    decltype(&pyvel_DecryptBuffer) decrypt_buffer;
    decltype(&pyvel_FreeBuffer) free_buffer;
    decltype(&pyvel_GetError) get_error;
    decltype(&pyvel_StopRun) stop_run;
};

// Looks up pyvel_FreeBuffer, pyvel_DecryptBuffer, pyvel_GetError and pyvel_StopRun, in that order,
// in a library opened with dlopen. None when one of them is missing or there is no library.
std::optional<BridgeEntryPoints> BindBridge(void* library);

// The loaded bridge: the interpreter library, the bridge library, its entry points and the Python
// version in use. Loading the bridge starts its interpreter; unloading it finalises it.
class PythonBridge {
public:
    // Bridges are looked for in the program directory of the running executable...
    PythonBridge();
    // ...or in `program_directory` (ending with "/"), for tests that make their own program folder.
    explicit PythonBridge(std::u16string program_directory);
    ~PythonBridge();
    PythonBridge(const PythonBridge&) = delete;
    PythonBridge& operator=(const PythonBridge&) = delete;

    // Unloads the current bridge and loads the one of `version`. Version 0 and versions the
    // program does not know succeed with nothing loaded. Fails when the program directory, the
    // interpreter library or the bridge cannot be had; nothing is loaded then. A bridge without
    // its exports still counts as loaded (version() is `version`) but cannot run scripts.
    bool LoadPythonVersion(int version);

    // Unloads the current bridge and loads the newest version whose interpreter library and bridge
    // both load. Returns that version, or 0 when none does. When the program directory cannot be
    // had, returns 0 and keeps the current bridge.
    int LoadNewestPython();

    // Releases the bridge library, then the interpreter library; the version in use becomes 0.
    void Unload();

    // The Python version in use; 0 for none.
    int version() const { return version_; }
    // The bridge's entry points; none when no bridge is loaded or it lacks an export.
    const std::optional<BridgeEntryPoints>& entry_points() const { return entry_points_; }
    bool bound() const { return entry_points_.has_value(); }

    // Why the last library that failed to load failed (the dynamic loader's message), for
    // diagnostics; empty when none failed.
    const std::string& load_error() const { return load_error_; }

private:
    struct LibraryCloser {
        void operator()(void* handle) const;
    };
    using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

    std::optional<std::u16string> BridgeDirectory() const;
    // Loads the interpreter library and the bridge of `row` from `directory`; the version in use
    // becomes the row's. False, with nothing loaded, when either library fails to load.
    bool LoadRow(const PythonVersionInfo& row, const std::u16string& directory);
    void RememberLoadError();

    std::optional<std::u16string> program_directory_;  // none: the running executable's
    LibraryHandle interpreter_;                         // released after the bridge
    LibraryHandle bridge_;
    std::optional<BridgeEntryPoints> entry_points_;
    int version_ = 0;
    std::string load_error_;
};

}  // namespace vel
