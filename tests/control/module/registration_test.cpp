// This program removes the control for a moment, so it runs alone.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "rig/browser/page.h"

namespace vela {
namespace {

using rig::ComPtr;

const std::wstring kClassId = L"{8795CB43-405D-4DEF-880A-232595CD7B88}";
const std::wstring kAppId = L"{14B7124B-C84A-4F32-B5AC-F5FA824D8D1A}";
const std::wstring kLibraryId = L"{B98FA128-2A24-409C-8F22-DDCC39ED51A5}";
// Built from the ids above. Constants of one file are initialised from top to bottom, so these
// must stay below the ones they use.
const std::wstring kClass = L"CLSID\\" + kClassId;
const std::wstring kLibrary = L"TypeLib\\" + kLibraryId;
const std::wstring kInterface = L"Interface\\{5F4BF7EF-342E-42D2-A537-B858730184A1}";
// Pointers of 4 bytes give `win32`, of 8 bytes `win64`. The test and the DLL it loads share one
// bitness.
const std::wstring kPlatform = L"win" + std::to_wstring(8 * sizeof(void*));
const std::wstring kName = rig::kProgId;

/// Nothing without the key; an empty text without the value.
std::optional<std::wstring> entry(const std::wstring& path, const wchar_t* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyW(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) return std::nullopt;
    // Zeroed, so a read that finds no value leaves an empty text.
    wchar_t text[MAX_PATH]{};
    DWORD size = sizeof text;
    // A null `name` reads the key's default value. Only string values are accepted.
    RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text, &size);
    RegCloseKey(key);
    return text;
}

TEST(Regsvr32, InstallsAndRemovesTheControl) {
    // A row without `name` checks the default value. A row with an empty text still demands the
    // key, because `entry` gives nothing at all for a missing key, and that does not equal an
    // empty text.
    const struct {
        std::wstring key;
        std::wstring text;
        const wchar_t* name = nullptr;
    } entries[] = {
        {L"AppID\\" + kAppId, L"YQXQXVELACryptDRU"},
        {L"AppID\\YQXQXVELACryptDRU.DLL", kAppId, L"AppID"},
        {kName, L"VELACryptDRU Class"},
        {kName + L"\\CLSID", kClassId},
        {kName + L"\\CurVer", kName + L".1"},
        {kName + L".1", L"VELACryptDRU Class"},
        {kName + L".1\\CLSID", kClassId},
        {kClass, L"VELACryptDRU Class"},
        {kClass, kAppId, L"AppID"},
        {kClass + L"\\ProgID", kName + L".1"},
        {kClass + L"\\VersionIndependentProgID", kName},
        {kClass + L"\\Programmable", L""},
        {kClass + L"\\Control", L""},
        {kClass + L"\\InprocServer32", rig::controlPath()},
        {kClass + L"\\InprocServer32", L"Apartment", L"ThreadingModel"},
        {kClass + L"\\ToolboxBitmap32", rig::controlPath() + L", 102"},
        {kClass + L"\\MiscStatus", L"0"},
        {kClass + L"\\MiscStatus\\1", L"131473"},
        {kClass + L"\\TypeLib", kLibraryId},
        {kClass + L"\\Version", L"1.0"},
        {kLibrary + L"\\1.0\\0\\" + kPlatform, rig::controlPath()},
        {kInterface, L"IVELACryptDRU"},
    };
    // Nothing below makes sense without a successful registration, so a failure ends the test
    // here.
    ASSERT_EQ(rig::regsvr32(L""), 0);
    for (const auto& [key, text, name] : entries) EXPECT_EQ(entry(key, name), text) << rig::narrow(key);

    ASSERT_EQ(rig::regsvr32(L"/u"), 0);
    // Looks at the keys alone: each must be gone, whatever values it held.
    for (const auto& removed : entries) EXPECT_FALSE(entry(removed.key)) << rig::narrow(removed.key);
    // The parent keys are shared with every other class on the system, so removal must stop below
    // them.
    EXPECT_TRUE(entry(L"CLSID") && entry(L"AppID"));
    // Removing a control that is no longer registered still counts as success.
    EXPECT_EQ(rig::regsvr32(L"/u"), 0);
}

// Returns nothing because `ASSERT_EQ` needs a void function. A failure leaves this helper only,
// and the calling test goes on.
void write(const std::wstring& key, const std::wstring& text, const wchar_t* name = nullptr) {
    // Counted in bytes with the closing null: the text `0` has one character, so two are stored,
    // which is 4 bytes.
    const auto size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name, REG_SZ, text.c_str(), size),
              ERROR_SUCCESS);
}

struct Documentation {
    std::wstring name;
    std::wstring help;
};

/// The name and help string of the library, or of one of its types or methods.
Documentation documentationOf(ITypeLib* library, const GUID& type = GUID_NULL,
                              MEMBERID member = MEMBERID_NIL) {
    // A type or member that cannot be found leaves both strings null and so gives two empty texts.
    // The test below recognises gaps in the ids that way.
    ComPtr<ITypeInfo> info;
    BSTR name = nullptr, help = nullptr;
    if (type == GUID_NULL) {
        // Index -1 stands for the library itself, as `MEMBERID_NIL` does for the type in the other
        // branch.
        library->GetDocumentation(-1, &name, &help, nullptr, nullptr);
    } else if (SUCCEEDED(library->GetTypeInfoOfGuid(type, &info))) {
        info->GetDocumentation(member, &name, &help, nullptr, nullptr);
    }
    // The texts are copied before the strings are freed. `SysFreeString` accepts null, so neither
    // branch needs a check.
    Documentation documentation{name ? name : L"", help ? help : L""};
    SysFreeString(name);
    SysFreeString(help);
    return documentation;
}

TEST(Regsvr32, FilesTheTypeLibraryForEveryLanguage) {
    // Its texts are Traditional Chinese, which this system reads in its own code page.
    ASSERT_EQ(GetACP(), 950U);
    ASSERT_EQ(rig::regsvr32(L""), 0);
    GUID id{};
    ASSERT_EQ(CLSIDFromString(kLibraryId.c_str(), &id), S_OK);
    // The neutral locale, US English, Simplified Chinese, the defaults of the user and of the
    // system, and Traditional Chinese. A library filed under the neutral language is the fallback
    // for each of them.
    for (const LCID locale : {0x0, 0x409, 0x804, 0x400, 0x800, 0x404}) {
        BSTR path = nullptr;
        EXPECT_EQ(QueryPathOfRegTypeLib(id, 1, 0, locale, &path), S_OK) << std::hex << locale;
        // A failed lookup leaves `path` null, which compares as an empty text instead of crashing
        // the test.
        EXPECT_EQ(std::wstring(path ? path : L""), rig::controlPath()) << std::hex << locale;
        SysFreeString(path);

        ComPtr<ITypeLib> library;
        ASSERT_EQ(LoadRegTypeLib(id, 1, 0, locale, &library), S_OK) << std::hex << locale;
        EXPECT_EQ(documentationOf(library.Get()).help, L"YQXQXVELACryptDRU 1.0 型別程式庫");
        EXPECT_EQ(documentationOf(library.Get(), IID_IVELACryptDRU).help, L"IVELACryptDRU 介面");
        EXPECT_EQ(documentationOf(library.Get(), CLSID_VELACryptDRU).help, L"VELACryptDRU Class");
        // The methods' ids follow their order, in which the Chinese word takes over after SetCodePage.
        int methods = 0;
        // Covers the whole range of ids, gaps included. An empty name marks a gap, and the count
        // afterwards shows that exactly 62 methods remain.
        for (MEMBERID member = 2; member <= 69; ++member) {
            const auto [name, help] = documentationOf(library.Get(), IID_IVELACryptDRU, member);
            if (name.empty()) continue;
            ++methods;
            // The change falls between ids 52 and 53. Id 57, for instance, must have the Chinese
            // word before its name.
            EXPECT_EQ(help, (member <= 52 ? L"method " : L"方法 ") + name) << member;
        }
        EXPECT_EQ(methods, 62);
    }
    ASSERT_EQ(rig::regsvr32(L"/u"), 0);
}

TEST(Regsvr32, RemovesWhatAnEarlierVersionFiled) {
    // The library was filed under the neutral language, then under Traditional Chinese; the file that an
    // earlier version filed there may since have gone.
    const std::vector<std::wstring> layouts[] = {{L"0"}, {L"404"}, {L"0", L"404"}};
    const std::wstring gone = L"C:\\absent\\YQXQXVELACryptDRU.dll";
    // Two ways to arrive, three layouts and two files make 12 rounds, each of which starts from
    // entries written by hand.
    for (const bool registeredAgain : {false, true})
        for (const auto& languages : layouts)
            for (const std::wstring& earlierFile : {rig::controlPath(), gone}) {
                const std::wstring version = kLibrary + L"\\1.0";
                write(version, L"YQXQXVELACryptDRU 1.0 Type Library");
                write(version + L"\\FLAGS", L"0");
                write(version + L"\\HELPDIR", L"C:\\");
                // Only the entry under 404 can name the absent file; the one under 0 names the
                // present control.
                for (const auto& language : languages)
                    write(version + L'\\' + language + L'\\' + kPlatform,
                          language == L"404" ? earlierFile : rig::controlPath());
                write(kInterface, L"IVELACryptDRU");
                write(kInterface + L"\\TypeLib", kLibraryId);
                write(kInterface + L"\\TypeLib", L"1.0", L"Version");
                // Collects a description of the round, since the same expectations run for every
                // layout.
                std::string layout = registeredAgain ? "registered again over" : "over";
                for (const auto& language : languages) layout += ' ' + rig::narrow(language);
                if (earlierFile == gone) layout += ", whose 404 names a file that is gone";

                // Registering over the old entries must leave the library under the neutral
                // language and take away the Traditional Chinese key.
                if (registeredAgain) {
                    ASSERT_EQ(rig::regsvr32(L""), 0) << layout;
                    EXPECT_TRUE(entry(version + L"\\0\\" + kPlatform)) << layout;
                    EXPECT_FALSE(entry(version + L"\\404")) << layout;
                }
                // In the rounds without a new registration, removal meets only the old entries and
                // must clear them just the same.
                EXPECT_EQ(rig::regsvr32(L"/u"), 0) << layout;
                EXPECT_FALSE(entry(kLibrary)) << layout;
                EXPECT_FALSE(entry(kInterface)) << layout;
                // Clears what a failed expectation may have left, so that one layout cannot
                // disturb the next. After a good round there is nothing to delete, and the result
                // is ignored.
                RegDeleteTreeW(HKEY_CLASSES_ROOT, kLibrary.c_str());
                RegDeleteTreeW(HKEY_CLASSES_ROOT, kInterface.c_str());
            }
}

TEST(Regsvr32, LeavesTheLibraryOfTheOtherPlatform) {
    // Both platforms share the library's version and language keys and differ only in the last
    // part, so removing one may not delete the keys above it.
    const std::wstring other = kLibrary + L"\\1.0\\0\\" + (kPlatform == L"win64" ? L"win32" : L"win64");
    write(other, L"C:\\other.dll");
    ASSERT_EQ(rig::regsvr32(L""), 0);
    ASSERT_EQ(rig::regsvr32(L"/u"), 0);
    EXPECT_FALSE(entry(kLibrary + L"\\1.0\\0\\" + kPlatform));
    // The other platform's path must survive both the registration and the removal.
    EXPECT_EQ(entry(other), L"C:\\other.dll");
    // Removal rightly kept the foreign entry, so the test deletes it itself.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kLibrary.c_str());
}

}  // namespace
}  // namespace vela
