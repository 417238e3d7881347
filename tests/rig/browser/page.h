// A web page with the registered control in it, as a browser would make it. A COM failure throws, which fails
// the test.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "interface.h"
#include "rig/browser/site.h"
#include "rig/browser/value.h"

namespace vela::rig {

using Microsoft::WRL::ComPtr;

inline constexpr wchar_t kProgId[] = L"YQXQXVELACryptDRU.VELACryptDRU";

/// Throws unless the result is S_OK.
void requireOk(HRESULT result, const std::string& step);

/// The full Windows path of this build's DLL.
std::wstring controlPath();

/// Whether the DLL is in the process.
bool controlIsLoaded();

/// Runs a Windows program to its end, and gives its exit code.
int runProgram(std::wstring commandLine);

/// The exit code of `regsvr32 /s OPTIONS DLL`. Test programs share the registry: only one that runs alone may
/// remove the control.
int regsvr32(const std::wstring& options);

/// Registers this build's DLL, unless that has been done, and gives the class id. Any number of programs may
/// call it at once.
CLSID registerControl();

/// The calling thread's apartment. When the process's last one ends, COM unloads the DLL.
class Apartment {
public:
    Apartment() { OleInitialize(nullptr); }
    ~Apartment() { OleUninitialize(); }
    Apartment(const Apartment&) = delete;
    Apartment& operator=(const Apartment&) = delete;
};

struct Method {
    DISPID id;
    std::vector<VARTYPE> parameters;
};

/// Lives on one thread, and its control with it.
class Page {
public:
    /// Gets the class factory, creates the control, gives it its site, has it made safe for scripting,
    /// initialises it and activates it.
    Page();
    /// Deactivates, closes and releases the control.
    ~Page();

    /// Calls a method as a script does, through IDispatch, and gives its result.
    template <class... Arguments>
    Value call(const std::string& method, const Arguments&... arguments) {
        return invoke(idOf(method), {Value{arguments}...});
    }

    /// The call's result code. A call that fails and still has a text throws.
    template <class... Arguments>
    int code(const std::string& method, const Arguments&... arguments) {
        return codeAfter(method, call(method, arguments...));
    }

    /// The text of a call that must succeed.
    template <class... Arguments>
    std::string text(const std::string& method, const Arguments&... arguments) {
        return textAfter(method, call(method, arguments...));
    }

    int lastError() { return call("get_lastError").number(); }

    /// What the type library describes, in the order of the slots.
    std::vector<Method> methods();
    DISPID idOf(const std::string& method);
    Value invoke(DISPID method, const std::vector<Value>& arguments);

    /// The interface as a compiled client has it, which costs no more than the method itself.
    IVELACryptDRU* operator->() { return control_.Get(); }

    template <class Interface>
    ComPtr<Interface> as(REFIID id = __uuidof(Interface)) {
        ComPtr<Interface> found;
        requireOk(control_->QueryInterface(id, reinterpret_cast<void**>(found.GetAddressOf())),
                  "QueryInterface");
        return found;
    }

    const Site& site() const { return site_; }

private:
    int codeAfter(const std::string& method, const Value& result);
    std::string textAfter(const std::string& method, const Value& result);

    Apartment apartment_;
    Site site_;
    ComPtr<IVELACryptDRU> control_;
};

}  // namespace vela::rig
