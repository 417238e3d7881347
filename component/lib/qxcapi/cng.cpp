#include "qxcapi/cng.h"

#include "qxcapi/failure.h"
#include "qxcapi/memory.h"
#include "support/library.h"
#include "support/log.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCNG_f";
constexpr char kLibraryName[] = "NCrypt.dll";

template <class Function>
int lookUp(HMODULE library, const char* name, Function& entry) {
    entry = findExport<Function>(library, name);
    if (entry) return kOk;
    const DWORD error = GetLastError();
    QX_DEBUG("GetProcAddress '%s' %lX", name, error);
    return kNotSupported;
}

int lookUpAll(QXCNG_FunctionTable& table) {
#define QX_LOOK_UP(entry) QX_TRY(lookUp(table.library, #entry, table.entry))
    QX_LOOK_UP(BCryptOpenAlgorithmProvider);
    QX_LOOK_UP(BCryptCloseAlgorithmProvider);
    QX_LOOK_UP(BCryptGetProperty);
    QX_LOOK_UP(BCryptCreateHash);
    QX_LOOK_UP(BCryptDestroyHash);
    QX_LOOK_UP(BCryptHashData);
    QX_LOOK_UP(BCryptFinishHash);
    QX_LOOK_UP(NCryptSetProperty);
    QX_LOOK_UP(NCryptGetProperty);
    QX_LOOK_UP(NCryptSignHash);
    QX_LOOK_UP(NCryptEncrypt);
    QX_LOOK_UP(NCryptDecrypt);
    QX_LOOK_UP(NCryptFreeObject);
    QX_LOOK_UP(NCryptCreatePersistedKey);
    QX_LOOK_UP(NCryptOpenKey);
    QX_LOOK_UP(NCryptFinalizeKey);
    QX_LOOK_UP(NCryptOpenStorageProvider);
    QX_LOOK_UP(BCryptDestroyKey);
    QX_LOOK_UP(NCryptDeleteKey);
    QX_LOOK_UP(NCryptEnumStorageProviders);
    QX_LOOK_UP(NCryptFreeBuffer);
#undef QX_LOOK_UP
    return kOk;
}

}  // namespace

int QXCNG_Init(QXCNG_FunctionTable** out) {
    return guarded(kLogSource, [&] {
        if (!out) return kBadArgument;
        *out = nullptr;  // Also when the allocation throws.
        *out = allocateZeroed<QXCNG_FunctionTable>();
        const int result = QXCNG_LoadLibraryProcess(*out);
        if (result != kOk) QXCNG_Final(out);
        return result;
    });
}

int QXCNG_LoadLibraryProcess(QXCNG_FunctionTable* table) {
    return guarded(kLogSource, [&] {
        if (!table) return kBadArgument;
        table->library = loadSystemLibrary(kLibraryName).release();
        if (table->library) return lookUpAll(*table);
        const DWORD error = GetLastError();
        QX_DEBUG("LoadLibrary '%s' %lX", "CNG_LIB", error);
        return kNotSupported;
    });
}

void QXCNG_Final(QXCNG_FunctionTable** table) {
    if (!table || !*table) return;
    if ((*table)->library) FreeLibrary((*table)->library);
    **table = {};
    qxxCAPI_free(std::exchange(*table, nullptr));
}

}  // namespace vela
