#pragma once
// What the host tests share: the newest bridge this build produced and temporary program folders
// that hold a copy of it (or not).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/text_convert.h"
#include "java_build.h"
#include "python/python_bridge.h"

namespace vel::test {

// The row of the newest bridge the build produced; fails the test when there is none.
inline const PythonVersionInfo* NewestBuiltRow() {
    const PythonVersionInfo* row = FindPythonVersion(VELLMORA_NEWEST_BRIDGE);
    if (!row) ADD_FAILURE() << "no Python bridge was built (is libpython3-dev installed?)";
    return row;
}

inline std::filesystem::path BuiltBridgePath(const PythonVersionInfo& row) {
    return std::filesystem::path(VELLMORA_PROGRAM_DIR) / row.bridge_library;
}

// Whether the interpreter library of `row` is loaded in this process.
inline bool InterpreterResident(const PythonVersionInfo& row) {
    void* handle = dlopen(row.interpreter_library, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// A temporary program folder; tests put bridge libraries into it under the names the program
// looks for.
class ProgramFolder {
public:
    // The folder as PythonBridge takes it, ending with "/".
    std::u16string directory() const {
        return Utf8ToUtf16(dir_.path().string() + "/");
    }
    void AddFile(const std::filesystem::path& source, const std::string& name) const {
        std::filesystem::copy_file(source, dir_.path() / name);
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
};

}  // namespace vel::test
