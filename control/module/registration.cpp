#include "control/module/registration.h"

#include <cwchar>
#include <iterator>
#include <span>
#include <string>

#include "control/methods/module_file.h"
#include "control/module/embedding.h"
#include "control/module/registrar.h"
#include "control/module/resource.h"
#include "control/module/type_library.h"
#include "interface.h"

namespace vela {
namespace {

constexpr wchar_t kAppId[] = L"{14B7124B-C84A-4F32-B5AC-F5FA824D8D1A}";

std::wstring textOfGuid(REFGUID id) {
    wchar_t text[std::size(kAppId)];
    StringFromGUID2(id, text, std::size(text));
    return text;
}

/// Empty when there is no such resource.
std::string_view registrarScript(int id) {
    const HRSRC resource = FindResourceW(thisModule(), MAKEINTRESOURCEW(id), L"REGISTRY");
    const void* text = resource ? LockResource(LoadResource(thisModule(), resource)) : nullptr;
    if (!text) return {};
    return {static_cast<const char*>(text), SizeofResource(thisModule(), resource)};
}

HRESULT runScripts(Registrar action) {
    const Substitution substitutions[] = {
        {L"%MODULE%", modulePath(thisModule())},      {L"%APPID%", kAppId},
        {L"%CLSID%", textOfGuid(CLSID_VELACryptDRU)}, {L"%LIBID%", textOfGuid(LIBID_YQXQXVELACryptDRULib)},
        {L"%OLEMISC%", std::to_wstring(kMiscStatus)},
    };
    for (const int id : {IDR_APP_ID_SCRIPT, IDR_CLASS_SCRIPT})
        RETURN_IF_FAILED(runRegistrarScript(registrarScript(id), substitutions, action));
    return S_OK;
}

/// The key that files the library for one language on one platform, as the system names it.
std::wstring libraryKey(const TLIBATTR& library, LCID locale) {
    wchar_t version[32];
    swprintf(version, std::size(version), L"\\%x.%x\\%lx\\", library.wMajorVerNum, library.wMinorVerNum,
             locale);
    return L"TypeLib\\" + textOfGuid(library.guid) + version +
           (library.syskind == SYS_WIN64 ? L"win64" : L"win32");
}

bool exists(const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

/// Files the library, which the system registers under its own language only, as language-neutral, where
/// clients of every language find it. The key of its own language goes, as an earlier version also left it.
/// The library itself stays marked Traditional Chinese in the IDL, as that mark is what tells Windows to read
/// its Big5 help strings as Big5 on a system of any code page; the keys only say where clients look for it.
HRESULT fileAsNeutral(const TLIBATTR& library, const std::wstring& path) {
    const std::wstring neutral = libraryKey(library, LANG_NEUTRAL);
    const auto size = static_cast<DWORD>(std::span(path.c_str(), path.size() + 1).size_bytes());
    RETURN_IF_FAILED(HRESULT_FROM_WIN32(
        RegSetKeyValueW(HKEY_CLASSES_ROOT, neutral.c_str(), nullptr, REG_SZ, path.c_str(), size)));
    if (library.lcid == LANG_NEUTRAL) return S_OK;
    std::wstring own = libraryKey(library, library.lcid);
    RegDeleteKeyW(HKEY_CLASSES_ROOT, own.c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, own.erase(own.find_last_of(L'\\')).c_str());
    return S_OK;
}

/// Under the neutral language, by the system's call, which reads the library that the key names to find the
/// interfaces to remove, and fails and leaves all where that file is gone. So the key of the library's own
/// language, which an earlier version wrote and whose file may be gone, is first filed over as neutral, as
/// registering does, and this DLL's library is read.
HRESULT unregisterTypeLibrary(const TLIBATTR& library, const std::wstring& path) {
    if (exists(libraryKey(library, library.lcid))) RETURN_IF_FAILED(fileAsNeutral(library, path));
    if (!exists(libraryKey(library, LANG_NEUTRAL))) return S_OK;
    return UnRegisterTypeLib(library.guid, library.wMajorVerNum, library.wMinorVerNum, LANG_NEUTRAL,
                             library.syskind);
}

/// Runs `use` on the library in this DLL and its attributes.
template <typename Use>
HRESULT withLibrary(Use use) {
    ComPtr<ITypeLib> library;
    RETURN_IF_FAILED(loadTypeLibrary(&library));
    TLIBATTR* attributes = nullptr;
    RETURN_IF_FAILED(library->GetLibAttr(&attributes));
    const HRESULT result = use(library.Get(), *attributes);
    library->ReleaseTLibAttr(attributes);
    return result;
}

}  // namespace

HRESULT registerServer() {
    return withLibrary([](ITypeLib* library, const TLIBATTR& attributes) {
        RETURN_IF_FAILED(runScripts(Registrar::kWrite));
        std::wstring path = modulePath(thisModule());
        RETURN_IF_FAILED(RegisterTypeLib(library, path.data(), nullptr));
        return fileAsNeutral(attributes, path);
    });
}

HRESULT unregisterServer() {
    return withLibrary([](ITypeLib*, const TLIBATTR& attributes) {
        RETURN_IF_FAILED(runScripts(Registrar::kRemove));
        return unregisterTypeLibrary(attributes, modulePath(thisModule()));
    });
}

}  // namespace vela
