// The DLL as a file: what it needs, and what it offers.

#include <gmock/gmock.h>

#include "rig/browser/page.h"
#include "rig/host.h"
#include "support/library.h"
#include "support/text.h"

namespace vela {
namespace {

using testing::AnyOfArray;
using testing::Contains;
using testing::Each;
using testing::HasSubstr;
using testing::IsSupersetOf;
using testing::Not;

/// The lines that a sed script makes of objdump's description of the DLL.
std::vector<std::string> described(const std::string& script) {
    // With `-n`, sed prints only what a script's `p` asks for, so one script both picks the lines
    // and strips them.
    const auto [status, output] =
        rig::run(VELA_OBJDUMP " -p " VELA_CONTROL_DLL " | sed -nE '" + script + "'");
    // Trimming removes the final newline, which could otherwise yield an empty last entry.
    const auto lines = split(trim(output), '\n');
    return {lines.begin(), lines.end()};
}

TEST(Dll, ImportsOnlyFromWindows) {
    // `\L` turns the name into lower case and `I` ignores case, so `KERNEL32.dll` comes out as
    // `kernel32`.
    const auto imports = described(R"(s/.*DLL Name: (.*)\.dll/\L\1/Ip)");
    // `Each` also holds for an empty list, so this line makes sure that objdump reported
    // something.
    EXPECT_THAT(imports, Contains("kernel32"));
    EXPECT_THAT(imports, Each(AnyOfArray({"advapi32", "bcrypt", "crypt32", "gdi32", "kernel32", "msvcrt",
                                          "ole32", "oleaut32", "user32", "version", "winscard", "ws2_32"})));
}

TEST(Dll, ExportsTheEntryPointsAndThePublicNamesOfLibxml2) {
    // Takes the lines from the table's title to the next blank one and cuts off the index in
    // brackets.
    const auto exports = described(R"(/Name Pointer\] Table/,/^$/s/^\s+\[ *[0-9]+\] //p)");
    EXPECT_THAT(exports, IsSupersetOf({"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                       "DllUnregisterServer", "xmlParseMemory", "xmlC14NExecute",
                                       "xmlXPathEval", "htmlReadMemory", "xmlFree"}));
    EXPECT_THAT(exports, Not(Contains("xmlBufCreate")));
    // An `@` would be the mark of a decorated stdcall name, under which callers of the plain name
    // would not find it.
    for (const char* foreign : {"@", "vela", "EVP_", "DllMain"})
        EXPECT_THAT(exports, Each(Not(HasSubstr(foreign))));

    const Library dll{LoadLibraryW(rig::controlPath().c_str())};
    ASSERT_TRUE(dll);
    // The name takes nine bytes in UTF-8 but has three characters.
    EXPECT_EQ(findExport<int (*)(const char*)>(dll.get(), "xmlUTF8Strlen")("王小明"), 3);
    // This export is a variable, so its address is read once to get the text.
    EXPECT_THAT(*findExport<const char**>(dll.get(), "xmlParserVersion"), testing::StartsWith("2"));
}

TEST(Dll, HasAslrAndDep) {
    // Matches lines that hold a single word in capitals, which is how objdump lists the flags.
    EXPECT_THAT(described(R"(s/^\s+([A-Z_]+)$/\1/p)"), IsSupersetOf({"DYNAMIC_BASE", "NX_COMPAT"}));
    // Without relocations the first would be an empty promise.
    EXPECT_THAT(described(R"(s/^(PE File Base Relocations).*/\1/p)"), Contains("PE File Base Relocations"));
}

TEST(Dll, HasItsToolboxBitmapAndItsVersion) {
    // The page keeps the control loaded, which `GetModuleHandleW` needs, as it finds only modules
    // already in the process.
    rig::Page page;
    const Owned<void, DeleteObject> bitmap{LoadImageW(GetModuleHandleW(rig::controlPath().c_str()),
                                                      MAKEINTRESOURCEW(102), IMAGE_BITMAP, 0, 0, 0)};
    BITMAP shape{};
    ASSERT_TRUE(GetObjectW(bitmap.get(), sizeof shape, &shape));
    EXPECT_EQ(shape.bmWidth, 16);
    EXPECT_THAT(page.text("GetVersion", 0), testing::MatchesRegex(R"(\d+\.\d+\.\d+\.\d+)"));
}

}  // namespace
}  // namespace vela
