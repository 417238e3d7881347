// CNG, loaded when a key first needs it, so that the module also loads on a system without it.
#pragma once

#include <windows.h>

#include <bcrypt.h>
#include <ncrypt.h>

namespace vela {

struct QXCNG_FunctionTable {
    HMODULE library;
    decltype(&::BCryptOpenAlgorithmProvider) BCryptOpenAlgorithmProvider;
    decltype(&::BCryptCloseAlgorithmProvider) BCryptCloseAlgorithmProvider;
    decltype(&::BCryptGetProperty) BCryptGetProperty;
    decltype(&::BCryptCreateHash) BCryptCreateHash;
    decltype(&::BCryptDestroyHash) BCryptDestroyHash;
    decltype(&::BCryptHashData) BCryptHashData;
    decltype(&::BCryptFinishHash) BCryptFinishHash;
    decltype(&::NCryptSetProperty) NCryptSetProperty;
    decltype(&::NCryptGetProperty) NCryptGetProperty;
    decltype(&::NCryptSignHash) NCryptSignHash;
    decltype(&::NCryptEncrypt) NCryptEncrypt;
    decltype(&::NCryptDecrypt) NCryptDecrypt;
    decltype(&::NCryptFreeObject) NCryptFreeObject;
    decltype(&::NCryptCreatePersistedKey) NCryptCreatePersistedKey;
    decltype(&::NCryptOpenKey) NCryptOpenKey;
    decltype(&::NCryptFinalizeKey) NCryptFinalizeKey;
    decltype(&::NCryptOpenStorageProvider) NCryptOpenStorageProvider;
    decltype(&::BCryptDestroyKey) BCryptDestroyKey;
    decltype(&::NCryptDeleteKey) NCryptDeleteKey;
    decltype(&::NCryptEnumStorageProviders) NCryptEnumStorageProviders;
    decltype(&::NCryptFreeBuffer) NCryptFreeBuffer;
};

/// A new, loaded table for QXCNG_Final. After a failure `*out` is NULL.
int QXCNG_Init(QXCNG_FunctionTable** out);

/// Fills the table from the system folder's NCrypt.dll; kNotSupported when that or an entry point is missing.
int QXCNG_LoadLibraryProcess(QXCNG_FunctionTable* table);

/// Frees the library and the table, if any, and sets `*table` to NULL.
void QXCNG_Final(QXCNG_FunctionTable** table);

}  // namespace vela
