/*
 * Checks which folders a DLL and its imports are taken from, by copying real DLLs into temporary
 * folders and pointing PATH at them. An answer of 42 proves that both the plugin and its helper
 * were loaded, because the plugin computes it by calling the helper. The survey tests repeat loads
 * with a shared `LibrarySurvey` and compare them with plain ones. Current directory and PATH
 * belong to the whole process, so the fixture saves and restores them around each test.
 */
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
    // The directory is left here, before the members are destroyed, because Windows does not
    // remove a directory that is a process's current one.
    ~LibraryTest() override {
        fs::current_path(before_);
        SetEnvironmentVariableA("PATH", path_.c_str());
    }

    static void install(const char* file, const rig::TempDir& folder) {
        fs::copy(file, folder / fs::path{file}.filename().string());
    }

    // Gives 0 for a failed load, which cannot be confused with the plugin's 42.
    static int answerOf(const Library& library) {
        return library ? findExport<int (*)()>(library.get(), "answer")() : 0;
    }

    // Both are initialised before the constructor's body changes the directory, so they hold the
    // state to go back to.
    fs::path before_ = fs::current_path();
    std::string path_ = std::getenv("PATH");
    rig::TempDir current_;
    rig::TempDir other_;
};

TEST_F(LibraryTest, NeverTakesADllFromTheCurrentDirectory) {
    install(VELA_HELPER_DLL, current_);
    // The entries are empty, the current directory, and the current directory of drive Z, so PATH
    // offers nothing but other ways to reach the same folder.
    SetEnvironmentVariableA("PATH", ";.;Z:.;;");
    for (const char* name : {"helper.dll", "helper", ".\\helper.dll", "Z:helper.dll"}) {
        EXPECT_FALSE(loadLibrary(name)) << name;
        EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
        EXPECT_FALSE(loadLibrary(name, LibraryUse::kInspect)) << name;
    }
    EXPECT_FALSE(loadSystemLibrary("helper.dll"));

    install(VELA_PLUGIN_DLL, other_);
    // The plugin itself is found by its full path. The load fails because its import lies only in
    // the current directory.
    EXPECT_FALSE(loadLibrary(rig::windowsPath(other_ / "plugin.dll").c_str()));

    // The host's own search is as it was, and shows that the file was there to be found.
    SetEnvironmentVariableA("PATH", "");
    EXPECT_TRUE(Library{LoadLibraryA("helper.dll")});
}

TEST_F(LibraryTest, SearchesTheSystemAndPathAndTakesImportsFromBesideTheDll) {
    install(VELA_PLUGIN_DLL, other_);
    install(VELA_HELPER_DLL, other_);
    // The full path is enough to find the helper beside the plugin. The bare name fails next, as
    // the folder is not on PATH yet.
    EXPECT_EQ(answerOf(loadLibrary(("Z:" + other_ / "plugin.dll").c_str())), 42);
    EXPECT_FALSE(loadLibrary("plugin.dll"));

    // This file has the right name but cannot be loaded, and its folder comes first on PATH. The
    // search must go on to the second entry, which is also quoted and ends in a backslash.
    rig::writeFile(current_ / "plugin.dll", "not for this architecture");
    const std::string path =
        rig::windowsPath(current_.path()) + ";\"" + rig::windowsPath(other_.path()) + "\\\"";
    SetEnvironmentVariableA("PATH", path.c_str());
    EXPECT_EQ(answerOf(loadLibrary("plugin.dll")), 42);
    EXPECT_EQ(answerOf(loadLibrary("plugin")), 42);
    EXPECT_FALSE(loadSystemLibrary("helper.dll"));

    // A PATH longer than the short buffer that the search first reads it into.
    std::string longPath;
    while (longPath.size() <= MAX_PATH) longPath += R"(C:\absent;)";
    SetEnvironmentVariableA("PATH", (longPath + rig::windowsPath(other_.path())).c_str());
    EXPECT_EQ(answerOf(loadLibrary("plugin.dll")), 42);

    EXPECT_TRUE(loadLibrary("version.dll"));
    EXPECT_TRUE(loadLibrary("version.dll", LibraryUse::kInspect));
}

TEST_F(LibraryTest, ASurveyChangesNoAnswerButSavesLoadsThatFindNothing) {
    install(VELA_PLUGIN_DLL, other_);
    install(VELA_HELPER_DLL, other_);
    // A decoy in the current directory, which no lookup may pick up.
    install(VELA_PLUGIN_DLL, current_);
    SetEnvironmentVariableA("PATH", rig::windowsPath(other_.path()).c_str());
    // The names vary in case, extension, a trailing dot and a full path. "plug.dll" is merely the
    // beginning of a name that exists and must not match it.
    const std::vector<std::string> names{"plugin.dll",
                                         "PLUGIN.DLL",
                                         "plugin",
                                         "PLUGIN.DLL.",
                                         "Z:" + other_ / "plugin.dll",
                                         "Z:" + other_ / "Plugin-late.dll",
                                         "plug.dll",
                                         "plugin-absent.dll"};
    std::vector<int> surveyed;
    {
        LibrarySurvey survey{names};
        // Made after the survey, but before any load looked in its folder.
        fs::copy(VELA_PLUGIN_DLL, other_ / "Plugin-late.dll");
        for (const std::string& name : names) {
            surveyed.push_back(answerOf(loadLibrary(name.c_str(), LibraryUse::kRun, &survey)));
            if (!surveyed.back()) {
                EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND}) << name;
            }
            // An inspection must agree with a real load on whether the name is found.
            EXPECT_EQ(loadLibrary(name.c_str(), LibraryUse::kInspect, &survey) != nullptr,
                      surveyed.back() != 0)
                << name;
        }
        EXPECT_TRUE(loadLibrary("version.dll", LibraryUse::kRun, &survey));
        // The survey has looked in the folder: the loads that it is given miss a new file there.
        fs::copy(VELA_PLUGIN_DLL, other_ / "plugin-absent.dll");
        EXPECT_FALSE(loadLibrary("plugin-absent.dll", LibraryUse::kRun, &survey));
    }
    // These two keep the comparison below from passing when all loads fail, or all succeed, alike.
    // Index 6 is "plug.dll".
    EXPECT_EQ(surveyed.front(), 42);
    EXPECT_EQ(surveyed.at(6), 0);
    // The plain loads below must see the folder as the surveyed loads in the loop saw it.
    fs::remove(other_ / "plugin-absent.dll");
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(surveyed[i], answerOf(loadLibrary(names[i].c_str()))) << names[i];
}

TEST_F(LibraryTest, ASurveyOfOneFileLooksInNoFolder) {
    SetEnvironmentVariableA("PATH", rig::windowsPath(other_.path()).c_str());
    const std::string inOther = "Z:" + other_ / "plugin.dll";
    // Both names lead to the same file. The first two loads fail before it is installed, so the
    // later ones also show that the survey does not remember a failure.
    LibrarySurvey survey{{inOther, "Plugin.dll"}};
    EXPECT_FALSE(loadLibrary("Plugin.dll", LibraryUse::kRun, &survey));
    EXPECT_FALSE(loadLibrary(inOther.c_str(), LibraryUse::kRun, &survey));
    // A look at the folder would have hidden them from the loads that are given the survey.
    install(VELA_PLUGIN_DLL, other_);
    install(VELA_HELPER_DLL, other_);
    EXPECT_EQ(answerOf(loadLibrary("Plugin.dll", LibraryUse::kRun, &survey)), 42);
    EXPECT_EQ(answerOf(loadLibrary(inOther.c_str(), LibraryUse::kRun, &survey)), 42);
}

TEST_F(LibraryTest, AnInspectionFindsTheImportsWhereALoadWould) {
    install(VELA_PLUGIN_DLL, other_);
    const std::string plugin = "Z:" + other_ / "plugin.dll";
    // A load may fail here, but just for a module that is not found; another error fails the test.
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

    // The helper beside the plugin is the one thing that changed, so it alone turns both failures
    // into successes.
    install(VELA_HELPER_DLL, other_);
    EXPECT_TRUE(loads(LibraryUse::kInspect));
    EXPECT_TRUE(loads(LibraryUse::kRun));
    EXPECT_TRUE(loadSystemLibrary("version.dll"));
}

}  // namespace
}  // namespace vela
