/*
 * Runs a hash through its life in the default CryptoAPI provider: an id is looked up, a record is
 * made and wrapped in a handle, data is added, and the digest is written out. Finishing frees the
 * handle, so a hash gives its digest once. The two helpers that take a bare HCRYPTHASH do not
 * depend on the record and serve hashes of other providers as well.
 */
#include "qxcapi/hash.h"

#include <bcrypt.h>

#include <algorithm>
#include <tuple>

#include "qxcapi/failure.h"
#include "qxcapi/handle_records.h"
#include "qxcapi/memory.h"
#include "qxcapi/provider.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCAPI";

// The default id and kHashSha1 both lead to SHA-1. An id without a row here is refused by
// QXXCAPI_HashInit.
constexpr CapiHashAlgorithm kHashes[] = {
    {kHashDefault, CALG_SHA1, BCRYPT_SHA1_ALGORITHM},
    {kHashMd5, CALG_MD5, BCRYPT_MD5_ALGORITHM},
    {kHashSha1, CALG_SHA1, BCRYPT_SHA1_ALGORITHM},
    {kHashSha256, CALG_SHA_256, BCRYPT_SHA256_ALGORITHM},
    {kHashSha384, CALG_SHA_384, BCRYPT_SHA384_ALGORITHM},
    {kHashSha512, CALG_SHA_512, BCRYPT_SHA512_ALGORITHM},
};

}  // namespace

const CapiHashAlgorithm* capiHashById(unsigned flags) {
    const auto* found =
        std::ranges::find(kHashes, static_cast<int>(flags & kHashIdMask), &CapiHashAlgorithm::id);
    return found == std::end(kHashes) ? nullptr : found;
}

int QXXCAPI_HashInit(QXXCAPIHandle** out, unsigned flags) {
    return guarded(kLogSource, [&] {
        const CapiHashAlgorithm* algorithm = capiHashById(flags);
        if (!out || !algorithm) return kBadArgument;
        // The record is owned before it is filled, so each failing return below releases whatever
        // it holds by then.
        Owned<QXXCAPI_Hash, freeHash> record{allocateZeroed<QXXCAPI_Hash>()};
        record->provider = qxxCAPIGetDefaultContext();
        if (!record->provider) return kNoProvider;
        if (!CryptCreateHash(record->provider, algorithm->algId, 0, 0, &record->hash))
            return callFailed(kLogSource, "CryptCreateHash");
        return wrap(std::move(record), kCapiHash, nullptr, out);
    });
}

int QXXCAPI_HashUpdate(QXXCAPIHandle* hHash, const void* data, int length, unsigned /*reserved*/) {
    QXXCAPI_Hash* record = nullptr;
    QX_TRY(unwrap(hHash, kCapiHash, record));
    return isRange(data, length) ? addToHash(record->hash, bytesOf(data, length)) : kBadArgument;
}

int QXXCAPI_HashFinal(QXXCAPIHandle* hHash, int /*reserved*/, QXXCryptBlob* out) {
    return guarded(kLogSource, [&] {
        QXXCAPI_Hash* record = nullptr;
        QX_TRY(unwrap(hHash, kCapiHash, record));
        if (!out) return kBadArgument;
        DWORD size = 0;
        QX_TRY(digestSize(record->hash, size));
        // Reading the digest ends the hash, so a buffer that is too small is refused first.
        if (out->data) QX_TRY(reserveBlob(*out, size));

        // The size comes from the hash itself: a SHA-256 hash reports 32, and the buffer is made
        // exactly that long.
        Bytes digest(size);
        if (!CryptGetHashParam(record->hash, HP_HASHVAL, digest.data(), &size, 0))
            return callFailed(kLogSource, "CryptGetHashParam");
        // The handle is freed only after the digest has been written, so a failure here leaves it
        // with the caller, though the finished hash takes no more data.
        QX_TRY(writeBlob(*out, digest));
        return QXXCAPI_FreeHandle(hHash);
    });
}

int finishHash(CapiHandlePtr& hHash, QXXCryptBlob& out) {
    QX_TRY(QXXCAPI_HashFinal(hHash.get(), 0, &out));
    // QXXCAPI_HashFinal has already freed the handle, so the owner must let go of the pointer or
    // it would be freed twice.
    std::ignore = hHash.release();
    return kOk;
}

int digestSize(HCRYPTHASH hash, DWORD& size) {
    DWORD room = sizeof size;
    if (CryptGetHashParam(hash, HP_HASHSIZE, reinterpret_cast<BYTE*>(&size), &room, 0)) return kOk;
    return callFailed(kLogSource, "CryptGetHashParam");
}

int addToHash(HCRYPTHASH hash, ByteView data) {
    // Empty data counts as added without a call, so a null pointer with length 0 never gets to
    // CryptHashData.
    if (data.empty() || CryptHashData(hash, data.data(), lengthOf(data), 0)) return kOk;
    return callFailed(kLogSource, "CryptHashData");
}

}  // namespace vela
