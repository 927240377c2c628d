#include "python/python_bridge.h"

#include <dlfcn.h>

#include <algorithm>
#include <utility>

#include "base/paths.h"
#include "base/text_convert.h"

namespace vel {

const std::array<PythonVersionInfo, 6> kPythonVersions = {{
    {314, "libpython3.14.so.1.0", "libPyVEL314.so", u"Python 3.14"},
    {313, "libpython3.13.so.1.0", "libPyVEL313.so", u"Python 3.13"},
    {312, "libpython3.12.so.1.0", "libPyVEL312.so", u"Python 3.12"},
    {311, "libpython3.11.so.1.0", "libPyVEL311.so", u"Python 3.11"},
    {310, "libpython3.10.so.1.0", "libPyVEL310.so", u"Python 3.10"},
    {39, "libpython3.9.so.1.0", "libPyVEL39.so", u"Python 3.9"},
}};

const PythonVersionInfo* FindPythonVersion(int version) {
    auto it = std::find_if(kPythonVersions.begin(), kPythonVersions.end(),
                           [version](const PythonVersionInfo& row) { return row.version == version; });
    return it == kPythonVersions.end() ? nullptr : &*it;
}

std::optional<BridgeEntryPoints> BindBridge(void* library) {
    if (!library) return std::nullopt;
    BridgeEntryPoints entry_points{};
    // A cast from the object pointer dlsym gives to a function pointer is what POSIX defines.
    entry_points.free_buffer = reinterpret_cast<decltype(&pyvel_FreeBuffer)>(dlsym(library, kPyvelFreeBufferName));
    if (!entry_points.free_buffer) return std::nullopt;
    entry_points.decrypt_buffer =
        reinterpret_cast<decltype(&pyvel_DecryptBuffer)>(dlsym(library, kPyvelDecryptBufferName));
    if (!entry_points.decrypt_buffer) return std::nullopt;
    entry_points.get_error = reinterpret_cast<decltype(&pyvel_GetError)>(dlsym(library, kPyvelGetErrorName));
    if (!entry_points.get_error) return std::nullopt;
    entry_points.stop_run = reinterpret_cast<decltype(&pyvel_StopRun)>(dlsym(library, kPyvelStopRunName));
    if (!entry_points.stop_run) return std::nullopt;
    return entry_points;
}

void PythonBridge::LibraryCloser::operator()(void* handle) const { dlclose(handle); }

PythonBridge::PythonBridge() = default;

PythonBridge::PythonBridge(std::u16string program_directory) : program_directory_(std::move(program_directory)) {}

PythonBridge::~PythonBridge() { Unload(); }

void PythonBridge::Unload() {
    // Bridge first: unloading it finalises the interpreter, which still needs its library.
    entry_points_.reset();
    bridge_.reset();
    interpreter_.reset();
    version_ = 0;
}

std::optional<std::u16string> PythonBridge::BridgeDirectory() const {
    if (program_directory_) return program_directory_;
    return ProgramDirectory();
}

void PythonBridge::RememberLoadError() {
    const char* message = dlerror();
    load_error_ = message ? message : "unknown error";
}

bool PythonBridge::LoadRow(const PythonVersionInfo& row, const std::u16string& directory) {
    // The interpreter goes first and into the global namespace, so that the bridge and the
    // extension modules the interpreter loads later resolve against it.
    LibraryHandle interpreter(dlopen(row.interpreter_library, RTLD_NOW | RTLD_GLOBAL));
    if (!interpreter) {
        RememberLoadError();
        return false;
    }
    std::u16string path = directory;
    if (!path.empty() && path.back() != u'/') path += u'/';
    path += AsciiToUtf16(row.bridge_library);
    auto native = NativePath(path);
    if (!native) {
        load_error_ = "the bridge's path cannot be encoded";
        return false;
    }
    // Loading the bridge starts its interpreter.
    LibraryHandle bridge(dlopen(native->c_str(), RTLD_NOW | RTLD_LOCAL));
    if (!bridge) {
        RememberLoadError();
        return false;  // the interpreter library is released on the way out
    }
    interpreter_ = std::move(interpreter);
    bridge_ = std::move(bridge);
    entry_points_ = BindBridge(bridge_.get());
    version_ = row.version;
    return true;
}

bool PythonBridge::LoadPythonVersion(int version) {
    Unload();
    if (version == 0) return true;
    auto directory = BridgeDirectory();
    if (!directory) return false;
    const PythonVersionInfo* row = FindPythonVersion(version);
    if (!row) return true;
    return LoadRow(*row, *directory);
}

int PythonBridge::LoadNewestPython() {
    // The bridge is loaded by its full path in the program directory, so the current directory
    // need not change; without the directory nothing changes at all.
    auto directory = BridgeDirectory();
    if (!directory) return 0;
    Unload();
    for (const PythonVersionInfo& row : kPythonVersions) {
        if (LoadRow(row, *directory)) return version_;
    }
    return 0;
}

}  // namespace vel
