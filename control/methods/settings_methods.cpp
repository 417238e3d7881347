// The methods that change a setting, or tell about the control itself.

#include <algorithm>

#include "control/dialogs/dialog_settings.h"
#include "control/flows/settings.h"
#include "control/methods/control.h"
#include "control/methods/module_file.h"
#include "pkcs11/module.h"

namespace vela {
namespace {

// The numbers by which scripts name the PIN dialog and its texts.
constexpr int kPasswordDialogId = 28001;
constexpr int kTitleId = 51005;
constexpr int kPromptId = 51007;

/// A page may choose among the installed modules, but not name a place to load code from.
int checkBareFileName(std::string_view name) {
    // The colon is refused along with the slashes because "c:x.dll" names a drive without using
    // either.
    return name.find_first_of("/\\:") == name.npos ? kOk : kBadArgument;
}

}  // namespace

HRESULT YQXQXVELACryptATL::get_lastError(LONG* result) {
    // Reads the stored code directly, without run, and accepts a NULL result.
    if (result) *result = m_lastError;
    return S_OK;
}

HRESULT YQXQXVELACryptATL::SetCodePage(int codePage) {
    // The number is stored unchecked. One that the system does not know shows up later, as
    // kBadArgument from requiredText or exactText.
    m_codePage = codePage;
    return S_OK;
}

HRESULT YQXQXVELACryptATL::SetXMLReferenceDirs(BSTR bstrMultiRefDir) {
    return run(Mutex::kNone, [&] {
        std::string list;
        // Always UTF-8, whatever m_codePage says, because ReferenceDirList holds UTF-8 paths. An
        // empty text is refused, and the earlier list then stays.
        QX_TRY(requiredText(kCodePageUtf8, bstrMultiRefDir, list));
        m_refDirs.replace(list);
        return kOk;
    });
}

HRESULT YQXQXVELACryptATL::VELA_SetPKCS11Driver(BSTR bPath, LONG* result) {
    return runForCode(result, Mutex::kNone, [&] {
        const auto name = wideToMultiByte(m_codePage, bPath);
        if (!name) return kBadArgument;
        // An empty name is valid and skips both checks, while NULL was refused above.
        if (!name->empty()) {
            QX_TRY(checkBareFileName(*name));
            QX_TRY(QXXP11_CheckLibrary(name->c_str()));
        }
        // Reached once the checks have passed, so a refused name leaves the current module in
        // place. The name is set before the list is built again.
        setPKCS11ModuleName(*name);
        buildPKCS11ModuleList();
        return kOk;
    });
}

HRESULT YQXQXVELACryptATL::VELA_SetReaderSlot(int, int slot, LONG* result) {
    return runForCode(result, Mutex::kNone, [&] {
        // A negative slot counts as the first one: -1 becomes 0.
        setReaderSlotIndex(std::max(slot, 0));
        return kOk;
    });
}

HRESULT YQXQXVELACryptATL::SetDialogString(int dlgID, int IDS, BSTR value, LONG* result) {
    return runForCode(result, Mutex::kNone, [&] {
        // Another dialog number is refused, but an unknown text number for this dialog changes
        // nothing and still gives kOk. A NULL value sets an empty text.
        if (dlgID != kPasswordDialogId) return kNotSupported;
        if (IDS == kTitleId) setDialogTitle(wideOf(value));
        if (IDS == kPromptId) setDialogPrompt(wideOf(value));
        return kOk;
    });
}

HRESULT YQXQXVELACryptATL::GetVersion(int, BSTR* result) {
    return runInto(result, Mutex::kNone, [&] {
        std::wstring version;
        QX_TRY(getModuleFileVersion(thisModule(), version));
        // The version is already UTF-16, so no code page is involved. A failed allocation gives
        // NULL, which deliver reports as kNotConvertible.
        return deliver(SysAllocString(version.c_str()), result);
    });
}

HRESULT YQXQXVELACryptATL::VELA_ReadFile(BSTR, int, BSTR*) {
    // Refuses whatever the arguments are, and does not touch the result.
    return run(Mutex::kNone, [] { return kNotSupported; });
}

}  // namespace vela
