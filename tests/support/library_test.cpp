#include "support/library.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "rig/files.h"

namespace vela {
namespace {

namespace fs = std::filesystem;

/// "plugin.dll" imports "helper.dll". Each test puts them where it wants them, and runs in `current_`.
class LibraryTest : public testing::Test {
protected:
    LibraryTest() { fs::current_path(current_.path()); }
    ~LibraryTest() override {
        fs::current_path(before_);
        SetEnvironmentVariableA("PATH", path_.c_str());
    }

    static void install(const char* file, const rig::TempDir& folder) {
        fs::copy(file, folder / fs::path{file}.filename().string());
    }

    static int answerOf(const Library& library) {
        return library ? findExport<int (*)()>(library.get(), "answer")() : 0;
    }

    fs::path before_ = fs::current_path();
    std::string path_ = std::getenv("PATH");
    rig::TempDir current_;
    rig::TempDir other_;
};

TEST_F(LibraryTest, NeverTakesADllFromTheCurrentDirectory) {
    install(VELA_HELPER_DLL, current_);
    SetEnvironmentVariableA("PATH", ";.;Z:.;;");
    for (const char* name : {"helper.dll", "helper", ".\\helper.dll", "Z:helper.dll"}) {
        EXPECT_FALSE(loadLibrary(name)) << name;
        EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
        EXPECT_FALSE(loadLibrary(name, LibraryUse::kInspect)) << name;
    }
    EXPECT_FALSE(loadSystemLibrary("helper.dll"));

    install(VELA_PLUGIN_DLL, other_);
    EXPECT_FALSE(loadLibrary(rig::windowsPath(other_ / "plugin.dll").c_str()));

    // The host's own search is as it was, and shows that the file was there to be found.
    SetEnvironmentVariableA("PATH", "");
    EXPECT_TRUE(Library{LoadLibraryA("helper.dll")});
}

TEST_F(LibraryTest, SearchesTheSystemAndPathAndTakesImportsFromBesideTheDll) {
    install(VELA_PLUGIN_DLL, other_);
    install(VELA_HELPER_DLL, other_);
    EXPECT_EQ(answerOf(loadLibrary(("Z:" + other_ / "plugin.dll").c_str())), 42);
    EXPECT_FALSE(loadLibrary("plugin.dll"));

    rig::writeFile(current_ / "plugin.dll", "not for this architecture");
    const std::string path =
        rig::windowsPath(current_.path()) + ";\"" + rig::windowsPath(other_.path()) + "\\\"";
    SetEnvironmentVariableA("PATH", path.c_str());
    EXPECT_EQ(answerOf(loadLibrary("plugin.dll")), 42);
    EXPECT_EQ(answerOf(loadLibrary("plugin")), 42);
    EXPECT_FALSE(loadSystemLibrary("helper.dll"));

    EXPECT_TRUE(loadLibrary("version.dll"));
    EXPECT_TRUE(loadLibrary("version.dll", LibraryUse::kInspect));
}

TEST_F(LibraryTest, AnInspectionFindsTheImportsWhereALoadWould) {
    install(VELA_PLUGIN_DLL, other_);
    const std::string plugin = "Z:" + other_ / "plugin.dll";
    const auto loads = [&](LibraryUse use) {
        const Library library = loadLibrary(plugin.c_str(), use);
        EXPECT_TRUE(library || GetLastError() == ERROR_MOD_NOT_FOUND) << GetLastError();
        return library != nullptr;
    };
    // Neither looks in the current directory or on PATH.
    install(VELA_HELPER_DLL, current_);
    SetEnvironmentVariableA("PATH", rig::windowsPath(current_.path()).c_str());
    EXPECT_FALSE(loads(LibraryUse::kRun));
    EXPECT_FALSE(loads(LibraryUse::kInspect));

    install(VELA_HELPER_DLL, other_);
    EXPECT_TRUE(loads(LibraryUse::kInspect));
    EXPECT_TRUE(loads(LibraryUse::kRun));
    EXPECT_TRUE(loadSystemLibrary("version.dll"));
}

}  // namespace
}  // namespace vela
