// This program removes the control for a moment, so it runs alone.

#include <gtest/gtest.h>

#include <optional>

#include "rig/browser/page.h"

namespace vela {
namespace {

const std::wstring kClassId = L"{8795CB43-405D-4DEF-880A-232595CD7B88}";
const std::wstring kAppId = L"{14B7124B-C84A-4F32-B5AC-F5FA824D8D1A}";
const std::wstring kLibraryId = L"{B98FA128-2A24-409C-8F22-DDCC39ED51A5}";
const std::wstring kClass = L"CLSID\\" + kClassId;
const std::wstring kName = rig::kProgId;

/// Nothing without the key; an empty text without the value.
std::optional<std::wstring> entry(const std::wstring& path, const wchar_t* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyW(HKEY_CLASSES_ROOT, path.c_str(), &key) != ERROR_SUCCESS) return std::nullopt;
    wchar_t text[MAX_PATH]{};
    DWORD size = sizeof text;
    RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text, &size);
    RegCloseKey(key);
    return text;
}

TEST(Regsvr32, InstallsAndRemovesTheControl) {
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
        {L"TypeLib\\" + kLibraryId + L"\\1.0\\404\\win" + std::to_wstring(8 * sizeof(void*)),
         rig::controlPath()},
        {L"Interface\\{5F4BF7EF-342E-42D2-A537-B858730184A1}", L"IVELACryptDRU"},
    };
    ASSERT_EQ(rig::regsvr32(L""), 0);
    for (const auto& [key, text, name] : entries) EXPECT_EQ(entry(key, name), text) << rig::narrow(key);

    ASSERT_EQ(rig::regsvr32(L"/u"), 0);
    for (const auto& removed : entries) EXPECT_FALSE(entry(removed.key)) << rig::narrow(removed.key);
    EXPECT_TRUE(entry(L"CLSID") && entry(L"AppID"));
    EXPECT_EQ(rig::regsvr32(L"/u"), 0);
}

}  // namespace
}  // namespace vela
