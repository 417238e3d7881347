#include "control/module/registration.h"

#include <iterator>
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

HRESULT unregisterTypeLibrary(const TLIBATTR& library) {
    const auto& [id, locale, system, major, minor, flags] = library;
    BSTR path = nullptr;
    if (FAILED(QueryPathOfRegTypeLib(id, major, minor, locale, &path))) return S_OK;
    SysFreeString(path);
    return UnRegisterTypeLib(id, major, minor, locale, system);
}

}  // namespace

HRESULT registerServer() {
    ComPtr<ITypeLib> library;
    RETURN_IF_FAILED(loadTypeLibrary(&library));
    RETURN_IF_FAILED(runScripts(Registrar::kWrite));
    return RegisterTypeLib(library.Get(), modulePath(thisModule()).data(), nullptr);
}

HRESULT unregisterServer() {
    ComPtr<ITypeLib> library;
    RETURN_IF_FAILED(loadTypeLibrary(&library));
    RETURN_IF_FAILED(runScripts(Registrar::kRemove));
    TLIBATTR* attributes = nullptr;
    RETURN_IF_FAILED(library->GetLibAttr(&attributes));
    const HRESULT result = unregisterTypeLibrary(*attributes);
    library->ReleaseTLibAttr(attributes);
    return result;
}

}  // namespace vela
