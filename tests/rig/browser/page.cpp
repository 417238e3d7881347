/*
 * Brings the control up as a container would and calls it by name, as a script does. Registration
 * comes first: the class id is looked up, and regsvr32 runs if it does not lead to this build's
 * DLL. The page then creates the control through its class factory, gives it a site and activates
 * it. A scripted call turns the name into an id, invokes that, and asks the control for its last
 * error to judge the result.
 */
#include "rig/browser/page.h"

#include <objsafe.h>
#include <ocidl.h>

#include <algorithm>
#include <stdexcept>

#include "support/format.h"
#include "support/owned.h"

namespace vela::rig {
namespace {

using Handle = Owned<void, CloseHandle>;

// The id is filled in even when the answer is false because another DLL is registered under it.
bool isRegistered(CLSID& id) {
    if (FAILED(CLSIDFromProgID(kProgId, &id))) return false;
    // A GUID in braces takes 38 characters and a terminator.
    wchar_t name[40];
    StringFromGUID2(id, name, std::size(name));
    // Zeroed, so that a failed registry read leaves an empty path, which does not match.
    wchar_t path[MAX_PATH]{};
    DWORD size = sizeof path;
    const std::wstring key = std::wstring{L"CLSID\\"} + name + L"\\InprocServer32";
    RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path, &size);
    return path == controlPath();
}

}  // namespace

void requireOk(HRESULT result, const std::string& step) {
    // Other success codes, such as S_FALSE, throw as well.
    if (result != S_OK) throw std::runtime_error(formatText("%s gave 0x%08lX", step.c_str(), result));
}

std::wstring controlPath() {
    // Under Wine, drive Z: is the root of the host's file system, so /a/b.dll becomes Z:\a\b.dll.
    std::wstring path = widen("Z:" VELA_CONTROL_DLL);
    std::ranges::replace(path, L'/', L'\\');
    return path;
}

bool controlIsLoaded() {
    return GetModuleHandleW(controlPath().c_str()) != nullptr;
}

// The command line is taken by value because CreateProcessW may write into the buffer it gets.
int runProgram(std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        throw std::runtime_error(narrow(commandLine) + " did not start");
    const Handle process{started.hProcess}, thread{started.hThread};
    WaitForSingleObject(process.get(), INFINITE);
    // If the exit code cannot be read, this 1 still counts as failure.
    DWORD status = 1;
    GetExitCodeProcess(process.get(), &status);
    return static_cast<int>(status);
}

int regsvr32(const std::wstring& options) {
    return runProgram(L"regsvr32 /s " + options + L" \"" + controlPath() + L'"');
}

CLSID registerControl() {
    const Handle mutex{CreateMutexW(nullptr, FALSE, L"VelaTestRegistration")};
    WaitForSingleObject(mutex.get(), INFINITE);
    // Declared after the mutex handle, so the mutex is released before its handle is closed.
    const Owned<void, ReleaseMutex> held{mutex.get()};
    CLSID id{};
    // regsvr32 runs just when the first look fails. The second look confirms what it did and fills
    // in the id.
    if (!isRegistered(id) && (regsvr32(L"") != 0 || !isRegistered(id)))
        throw std::runtime_error("the control could not be registered");
    return id;
}

// Needs COM to be running, which the apartment, declared as the first member, sees to. Should a
// step throw, this destructor does not run, but the members made so far are released.
Page::Page() {
    ComPtr<IClassFactory> factory;
    requireOk(CoGetClassObject(registerControl(), CLSCTX_INPROC_SERVER, nullptr, IID_PPV_ARGS(&factory)),
              "CoGetClassObject");
    requireOk(factory->CreateInstance(nullptr, IID_PPV_ARGS(&control_)), "CreateInstance");

    const auto object = as<IOleObject>();
    requireOk(object->SetClientSite(&site_), "SetClientSite");
    constexpr DWORD kSafe = INTERFACESAFE_FOR_UNTRUSTED_CALLER;
    requireOk(as<IObjectSafety>(IID_IObjectSafety)->SetInterfaceSafetyOptions(IID_IDispatch, kSafe, kSafe),
              "IObjectSafety");
    requireOk(as<IPersistStreamInit>()->InitNew(), "InitNew");
    const RECT place{};
    requireOk(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site_, 0, nullptr, &place), "DoVerb");
}

// Takes the site away from the control before the members go. They are destroyed in reverse order:
// the control's last reference, then the site, then the apartment.
Page::~Page() {
    as<IOleInPlaceObject>()->InPlaceDeactivate();
    as<IOleObject>()->Close(OLECLOSE_NOSAVE);
    as<IOleObject>()->SetClientSite(nullptr);
}

DISPID Page::idOf(const std::string& method) {
    std::wstring name = widen(method);
    wchar_t* names = name.data();
    DISPID id = DISPID_UNKNOWN;
    requireOk(control_->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id), method);
    return id;
}

std::vector<Method> Page::methods() {
    ComPtr<ITypeInfo> info;
    requireOk(control_->GetTypeInfo(0, 0, &info), "GetTypeInfo");
    // The first seven slots belong to IUnknown (3) and IDispatch (4).
    constexpr UINT kInherited = 7;
    std::vector<Method> found;
    FUNCDESC* description = nullptr;
    for (UINT slot = kInherited; info->GetFuncDesc(slot, &description) == S_OK; ++slot) {
        Method& method = found.emplace_back(Method{description->memid, {}});
        for (int i = 0; i < description->cParams; ++i)
            method.parameters.push_back(description->lprgelemdescParam[i].tdesc.vt);
        // The type info owns the description, so it goes back once its values are copied.
        info->ReleaseFuncDesc(description);
    }
    return found;
}

Value Page::invoke(DISPID method, const std::vector<Value>& arguments) {
    // IDispatch expects arguments last first: a call with (a, b) passes {b, a}. These are plain
    // copies of the structures, so `arguments` keeps ownership of strings and must outlive the
    // call.
    std::vector<VARIANT> lastFirst(arguments.rbegin(), arguments.rend());
    DISPPARAMS parameters{lastFirst.data(), nullptr, static_cast<UINT>(lastFirst.size()), 0};
    Value result;
    requireOk(control_->Invoke(method, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, &result,
                               nullptr, nullptr),
              "method " + std::to_string(method));
    return result;
}

int Page::codeAfter(const std::string& method, const Value& result) {
    // Asking for the error is itself a call to the control, so it must follow the method directly,
    // before another one can change the answer.
    const int code = lastError();
    if (code != 0 && result.vt == VT_BSTR && SysStringLen(result.bstrVal) > 0)
        throw std::runtime_error(method + " failed, and has a text");
    return code;
}

std::string Page::textAfter(const std::string& method, const Value& result) {
    if (const int code = lastError()) throw std::runtime_error(method + " gave " + std::to_string(code));
    return result.text();
}

}  // namespace vela::rig
