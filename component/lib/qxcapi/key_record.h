// What a key handle owns: a key in a CryptoAPI provider, or in CNG.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include "qxcapi/cng.h"
#include "support/owned.h"

namespace vela {

inline constexpr int kKeyNameCapacity = 512;

/// A block from qxxCAPI_malloc.
struct QXXCAPI_KeyRecord {
    char providerName[kKeyNameCapacity];  ///< In the ANSI code page, like the next; empty when unknown.
    char containerName[kKeyNameCapacity];
    HCRYPTPROV provider;  ///< For a CNG key, its NCRYPT_KEY_HANDLE.
    HCRYPTKEY key;
    DWORD keySpec;       ///< AT_KEYEXCHANGE, AT_SIGNATURE, or CERT_NCRYPT_KEY_SPEC for a CNG key.
    DWORD providerType;  ///< 0 for a CNG key storage provider.
    BOOL doNotFree;      ///< The keys and the context are someone else's to release.
    BCRYPT_KEY_HANDLE cngPublicKey;
    QXCNG_FunctionTable* cng;  ///< NULL until it is needed.

    bool isCng() const { return keySpec == CERT_NCRYPT_KEY_SPEC; }
};

/// Releases the keys, the context and the CNG table, and then the record. NULL does nothing.
void qxxCAPI_FreeKeyRecord(QXXCAPI_KeyRecord* record);

using KeyRecordPtr = Owned<QXXCAPI_KeyRecord, qxxCAPI_FreeKeyRecord>;

/// A record that holds nothing yet. Throws std::bad_alloc.
KeyRecordPtr newKeyRecord(DWORD keySpec);

/// Loads the record's CNG table unless it has one; fails as QXCNG_Init does.
int needCng(QXXCAPI_KeyRecord& record);

}  // namespace vela
