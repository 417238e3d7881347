#include "pkcs11/module.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "pkcs11/function_table.h"
#include "support/log.h"

namespace vela {
namespace {

constexpr auto& kLogSource = kLayerLogSource;
constexpr std::array kRequiredExports{"C_GetFunctionList", "C_CreateObject", "C_SignUpdate"};

int loadModule(const char* path, LibraryUse use, LibrarySurvey* survey, Library& library,
               CallSite site = {}) {
    if (!path) return kP11ModuleNotLoadable;
    library = loadLibrary(path, use, survey);
    if (library) return kOk;
    logAt(kLogError, LogTiming::kPlain, kLogSource, site, "LoadLibrary '%s' %lX", path, GetLastError());
    return kP11ModuleNotLoadable;
}

CK_RV QXXP11_LoadLibraryProcessByFuncList(HMODULE library, CK_FUNCTION_LIST& entries) {
    const auto getFunctionList = findExport<CK_C_GetFunctionList>(library, "C_GetFunctionList");
    if (!getFunctionList) return CKR_FUNCTION_NOT_SUPPORTED;
    CK_FUNCTION_LIST* list = nullptr;
    if (getFunctionList(&list) != CKR_OK || !list) return CKR_FUNCTION_FAILED;
    entries = *list;
    return CKR_OK;
}

CK_RV readSlots(const QXXP11_FunctionTable& functions, std::vector<CK_SLOT_ID>& slots) {
    CK_ULONG count = 0;
    QX_TRY(functions.call(&CK_FUNCTION_LIST::C_GetSlotList, CK_TRUE, nullptr, &count));
    if (count == 0) return CKR_TOKEN_NOT_PRESENT;
    slots.resize(count);
    QX_TRY(functions.call(&CK_FUNCTION_LIST::C_GetSlotList, CK_TRUE, slots.data(), &count));
    // A card may have been pulled between the two calls.
    if (count < slots.size()) slots.resize(count);
    return slots.empty() ? CKR_TOKEN_NOT_PRESENT : CKR_OK;
}

CK_RV initialise(QXXP11_FunctionTable& functions, std::vector<CK_SLOT_ID>& slots) {
    const CK_RV rv = functions.call(&CK_FUNCTION_LIST::C_Initialize, nullptr);
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) return rv;
    const CK_RV listed = guarded([&] { return readSlots(functions, slots); });
    if (listed != CKR_OK) functions.finalise();
    return listed;
}

void clearPadding(std::span<CK_UTF8CHAR> field, CK_UTF8CHAR padding = ' ') {
    for (auto last = field.rbegin(); last != field.rend() && *last == padding; ++last) *last = 0;
}

}  // namespace

int QXXP11_MTInit(QXXP11_Module* module, const char* path, LibrarySurvey* survey) {
    return mapped(__func__, [&]() -> CK_RV {
        if (!module) return kBadArgument;
        *module = {};
        const auto lock = lockModules();
        Library library;
        QX_TRY(loadModule(path, LibraryUse::kRun, survey, library));

        CK_FUNCTION_LIST entries;
        if (const CK_RV rv = QXXP11_LoadLibraryProcessByFuncList(library.get(), entries); rv != CKR_OK) {
            QX_ERROR("QXXP11_LoadLibraryProcessByFuncList %lX", rv);
            return rv;
        }
        QXXP11_Module loaded;
        loaded.functions = std::make_shared<QXXP11_FunctionTable>(std::move(library), entries);
        const CK_RV rv = initialise(*loaded.functions, loaded.slots);
        QX_DEBUG("C_Initialize %lX", rv);
        if (rv == CKR_OK) *module = std::move(loaded);
        return rv;
    });
}

int QXXP11_Final(QXXP11_Module* module) {
    return mapped(__func__, [&]() -> CK_RV {
        if (!module) return kBadArgument;
        const QXXP11_Module loaded = std::exchange(*module, {});
        if (!loaded.functions) return kP11NoModule;
        const CK_RV rv = loaded.functions->finalise();
        QX_DEBUG("C_Finalize %lX", rv);
        return rv;
    });
}

int QXXP11_CheckLibrary(const char* path) {
    return mapped(__func__, [&]() -> CK_RV {
        // A thread that loaded the module meanwhile would get this image, with its imports unresolved.
        const auto lock = lockModules();
        Library library;
        QX_TRY(loadModule(path, LibraryUse::kInspect, nullptr, library));
        const auto exported = [&](const char* name) {
            return GetProcAddress(library.get(), name) != nullptr;
        };
        if (std::ranges::all_of(kRequiredExports, exported)) return CKR_OK;
        QX_ERROR("Wrong library '%s'", path);
        return CKR_ARGUMENTS_BAD;
    });
}

int QXXP11_SetCurrentSlot(QXXP11_Module* module, unsigned index) {
    return mapped(__func__, [&] {
        if (!module) return kBadArgument;
        if (index >= module->slots.size()) return kP11SlotOutOfRange;
        module->currentSlot = index;
        return kOk;
    });
}

int QXXP11_GetSlotInfo(const QXXP11_Module* module, std::vector<CK_SLOT_INFO>* out) {
    return mapped(__func__, [&]() -> CK_RV {
        if (!module || !out) return kBadArgument;
        if (!module->functions) return kP11NoModule;
        out->clear();
        CK_RV rv = CKR_OK;
        for (const CK_SLOT_ID slot : module->slots) {
            CK_SLOT_INFO info{};
            rv = module->functions->call(&CK_FUNCTION_LIST::C_GetSlotInfo, slot, &info);
            clearPadding(info.slotDescription);
            clearPadding(info.manufacturerID);
            out->push_back(rv == CKR_OK ? info : CK_SLOT_INFO{});
        }
        return rv;
    });
}

int QXXP11_GetTokenInfo(const QXXP11_Module* module, CK_TOKEN_INFO* out) {
    return mapped(__func__, [&]() -> CK_RV {
        if (!module || !out) return kBadArgument;
        if (!module->functions) return kP11NoModule;
        *out = {};
        const CK_RV rv = module->functions->call(&CK_FUNCTION_LIST::C_GetTokenInfo,
                                                 module->slots.at(module->currentSlot), out);
        clearPadding(out->label);
        clearPadding(out->manufacturerID);
        clearPadding(out->model);
        clearPadding(out->serialNumber);
        clearPadding(out->utcTime, '0');
        return rv;
    });
}

}  // namespace vela
