// Choosing, loading, binding and unloading bridges, with the real bridge of this build copied into
// temporary program folders.

#include "python/python_bridge.h"

#include <gtest/gtest.h>

#include <vector>

#include "bridge_fixture.h"

namespace vel::test {
namespace {

// A version number is the major digit followed by the minor number, so 39 is 3.9 and 314 is 3.14,
// and plain numeric order puts 3.9 last.
TEST(PythonVersionTable, ListsTheKnownVersionsNewestFirst) {
    std::vector<int> versions;
    for (const auto& row : kPythonVersions) versions.push_back(row.version);
    EXPECT_EQ(versions, (std::vector<int>{314, 313, 312, 311, 310, 39}));
    const PythonVersionInfo* row = FindPythonVersion(39);
    ASSERT_TRUE(row);
    EXPECT_STREQ(row->interpreter_library, "libpython3.9.so.1.0");
    EXPECT_STREQ(row->bridge_library, "libPyVEL39.so");
    EXPECT_EQ(std::u16string(row->display_name), u"Python 3.9");
    EXPECT_EQ(std::u16string(FindPythonVersion(314)->display_name), u"Python 3.14");
    // Numbers outside the table give null, so callers have to test the row before using it.
    EXPECT_FALSE(FindPythonVersion(0));
    EXPECT_FALSE(FindPythonVersion(27));
}

TEST(BindBridge, NeedsAllThreeExports) {
    EXPECT_FALSE(BindBridge(nullptr));

    // This library exports pyvel_DecryptBuffer and pyvel_FreeBuffer but no pyvel_GetError; two of
    // three are not enough to bind.
    void* partial = dlopen(VELLMORA_PARTIAL_BRIDGE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(partial) << dlerror();
    EXPECT_FALSE(BindBridge(partial));
    dlclose(partial);
}

TEST(PythonBridge, StartsWithNothingLoaded) {
    // The folder does not exist, which does no harm here: no version has been asked for yet.
    PythonBridge bridge(u"/nonexistent/");
    EXPECT_EQ(bridge.version(), 0);
    EXPECT_FALSE(bridge.bound());
}

TEST(PythonBridge, LoadNewestPythonFindsTheBridgeNextToTheProgram) {
    const PythonVersionInfo* row = NewestBuiltRow();
    ASSERT_TRUE(row);
    // The folder must end with "/". The macro is joined to the slash as adjacent string literals,
    // so it has to be a literal itself.
    PythonBridge bridge(Utf8ToUtf16(VELLMORA_PROGRAM_DIR "/"));  // where the build puts the program
    EXPECT_EQ(bridge.LoadNewestPython(), row->version) << bridge.load_error();
    EXPECT_EQ(bridge.version(), row->version);
    ASSERT_TRUE(bridge.bound());
    EXPECT_TRUE(bridge.entry_points()->decrypt_buffer && bridge.entry_points()->free_buffer &&
                bridge.entry_points()->get_error);
}

TEST(PythonBridge, LoadNewestPythonSkipsAVersionWithoutItsBridgeAndReleasesItsInterpreter) {
    const PythonVersionInfo* row = NewestBuiltRow();
    ASSERT_TRUE(row);
    // Another test in this process may have left the interpreter library loaded; the last check
    // could then not tell whether this bridge released it.
    if (InterpreterResident(*row)) GTEST_SKIP() << "the interpreter library was already loaded by an earlier test";
    // The folder has no bridge for any version, so the search comes back with 0 even where
    // interpreters are installed.
    ProgramFolder empty;
    PythonBridge bridge(empty.directory());
    EXPECT_EQ(bridge.LoadNewestPython(), 0);
    EXPECT_EQ(bridge.version(), 0);
    EXPECT_FALSE(bridge.bound());
    EXPECT_FALSE(InterpreterResident(*row));
}

TEST(PythonBridge, AVersionWhoseInterpreterIsMissingFails) {
    // A known version whose interpreter library this machine lacks, if there is one.
    for (const auto& row : kPythonVersions) {
        // Probes whether the interpreter can be loaded at all. If it can, the handle is given back
        // and the next version is tried.
        void* interpreter = dlopen(row.interpreter_library, RTLD_NOW | RTLD_GLOBAL);
        if (interpreter) {
            dlclose(interpreter);
            continue;
        }
        ProgramFolder folder;
        PythonBridge bridge(folder.directory());
        EXPECT_FALSE(bridge.LoadPythonVersion(row.version));
        EXPECT_EQ(bridge.version(), 0);
        // One missing interpreter is enough, so the rest of the table is not tried.
        return;
    }
    GTEST_SKIP() << "every known Python version is installed";
}

// A temporary program folder holding a copy of the newest bridge of this build, and a
// PythonBridge that looks there.
class BridgeInProgramFolder : public testing::Test {
protected:
    void SetUp() override {
        row_ = NewestBuiltRow();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use row_
        // without checking it.
        ASSERT_TRUE(row_);
        folder_.AddFile(BuiltBridgePath(*row_), row_->bridge_library);
    }
    // Removes the name from the folder; a bridge that is already loaded stays mapped in the
    // process until it is closed.
    void RemoveBridge() { std::filesystem::remove(bridge_path()); }
    std::filesystem::path bridge_path() const { return folder_.path() / row_->bridge_library; }
    // RTLD_NOLOAD finds the library if it is already in the process and does not load it. A hit
    // adds a reference, which dlclose gives back, so that the probe does not itself keep the
    // bridge loaded.
    bool BridgeResident() const {
        void* handle = dlopen(bridge_path().c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    }

    const PythonVersionInfo* row_ = nullptr;
    // Must stand before bridge_, which is built from its directory; in the reverse order of
    // destruction the bridge goes before the folder does.
    ProgramFolder folder_;
    PythonBridge bridge_{folder_.directory()};
};

TEST_F(BridgeInProgramFolder, LoadNewestPythonFindsIt) {
    EXPECT_EQ(bridge_.LoadNewestPython(), row_->version) << bridge_.load_error();
    EXPECT_EQ(bridge_.version(), row_->version);
    EXPECT_TRUE(bridge_.bound());
    EXPECT_TRUE(InterpreterResident(*row_));
}

TEST_F(BridgeInProgramFolder, LoadNewestPythonUnloadsThePreviousBridgeFirst) {
    ASSERT_EQ(bridge_.LoadNewestPython(), row_->version) << bridge_.load_error();
    RemoveBridge();
    // The file is gone by now, so the search finds nothing. The result must be 0 and not the
    // version loaded before, which means the old bridge is dropped even when no new one takes its
    // place.
    EXPECT_EQ(bridge_.LoadNewestPython(), 0);
    EXPECT_EQ(bridge_.version(), 0);
    EXPECT_FALSE(bridge_.bound());
    EXPECT_FALSE(BridgeResident());
}

TEST_F(BridgeInProgramFolder, LoadPythonVersionLoadsTheRequestedBridge) {
    EXPECT_TRUE(bridge_.LoadPythonVersion(row_->version)) << bridge_.load_error();
    EXPECT_EQ(bridge_.version(), row_->version);
    EXPECT_TRUE(bridge_.bound());
    EXPECT_TRUE(BridgeResident());
}

TEST_F(BridgeInProgramFolder, VersionZeroAndUnknownVersionsUnloadAndSucceedWithNothingLoaded) {
    // None of these numbers is in the version table. Asking for one counts as asking for no
    // Python, so the call succeeds, unlike a known version whose bridge is missing.
    for (int version : {0, 24, 27, 315}) {
        SCOPED_TRACE(version);
        // Loaded afresh in each round, so that there is something to unload.
        ASSERT_TRUE(bridge_.LoadPythonVersion(row_->version)) << bridge_.load_error();
        EXPECT_TRUE(bridge_.LoadPythonVersion(version));
        EXPECT_EQ(bridge_.version(), 0);
        EXPECT_FALSE(bridge_.bound());
        EXPECT_FALSE(BridgeResident());
    }
}

TEST_F(BridgeInProgramFolder, AMissingBridgeFailsAndLeavesNothingLoaded) {
    ASSERT_TRUE(bridge_.LoadPythonVersion(row_->version)) << bridge_.load_error();
    RemoveBridge();
    // The version was loaded a moment ago, yet asking for it again goes back to the file and
    // fails; the earlier bridge is not kept as a fallback.
    EXPECT_FALSE(bridge_.LoadPythonVersion(row_->version));
    EXPECT_EQ(bridge_.version(), 0);
    EXPECT_FALSE(bridge_.bound());
    EXPECT_NE(bridge_.load_error(), "");
}

TEST_F(BridgeInProgramFolder, UnloadReleasesTheBridge) {
    ASSERT_TRUE(bridge_.LoadPythonVersion(row_->version)) << bridge_.load_error();
    bridge_.Unload();
    EXPECT_FALSE(BridgeResident());
    EXPECT_EQ(bridge_.version(), 0);
    EXPECT_FALSE(bridge_.bound());
}

TEST_F(BridgeInProgramFolder, ABridgeWithoutItsExportsCountsAsLoadedButUnbound) {
    // The real copy has to go first, because copy_file with its default options fails when the
    // destination exists.
    RemoveBridge();
    folder_.AddFile(VELLMORA_PARTIAL_BRIDGE, row_->bridge_library);
    // Loading succeeds although nothing is bound, so a caller must check bound() before it uses
    // entry_points().
    EXPECT_TRUE(bridge_.LoadPythonVersion(row_->version)) << bridge_.load_error();
    EXPECT_EQ(bridge_.version(), row_->version);
    EXPECT_FALSE(bridge_.bound());
    // The search for the newest version settles for the unbound bridge too and reports its
    // version.
    EXPECT_EQ(bridge_.LoadNewestPython(), row_->version);
    EXPECT_FALSE(bridge_.bound());
}

}  // namespace
}  // namespace vel::test
