#include "qxcapi/signature.h"

#include <algorithm>

#include "qxcapi/cipher.h"
#include "qxcapi/cng_key.h"
#include "qxcapi/failure.h"
#include "qxcapi/hash.h"
#include "qxcapi/key_record.h"
#include "qxcapi/pin.h"
#include "qxcapi/structure.h"
#include "support/format.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCAPICipher";

/// Providers differ in how they say that the user dismissed their PIN dialog.
constexpr HRESULT kCancellations[] = {SCARD_W_CANCELLED_BY_USER, __HRESULT_FROM_WIN32(ERROR_CANCELLED),
                                      static_cast<HRESULT>(0x90001001), ERROR_INVALID_FUNCTION};

HRESULT lastStatus() {
    return static_cast<HRESULT>(GetLastError());
}

/// A hash in the provider of a key, through which that provider signs and verifies.
class KeyHash {
public:
    KeyHash() = default;
    KeyHash(const KeyHash&) = delete;
    KeyHash& operator=(const KeyHash&) = delete;
    ~KeyHash() {
        if (hash_) CryptDestroyHash(hash_);
    }

    int create(const QXXCAPI_KeyRecord& record, const CapiHashAlgorithm& algorithm) {
        // Made beforehand, so that nothing comes between the call and the reading of its error.
        const std::string call = formatText("CryptCreateHash %d", algorithm.id);
        if (CryptCreateHash(record.provider, algorithm.algId, 0, 0, &hash_)) return kOk;
        callFailed(kLogSource, call.c_str());
        return lastStatus() == NTE_BAD_ALGID ? kHashNotProvided : kCallFailed;
    }

    /// `complaint` is logged for a digest of another size.
    int setDigest(ByteView digest, const char* complaint) const {
        DWORD size = 0;
        QX_TRY(digestSize(hash_, size));
        if (digest.size() != size) {
            logFailure(kLogSource, complaint);
            return kBadArgument;
        }
        if (CryptSetHashParam(hash_, HP_HASHVAL, digest.data(), 0)) return kOk;
        return callFailed(kLogSource, "CryptSetHashParam");
    }

    HCRYPTHASH get() const { return hash_; }

private:
    HCRYPTHASH hash_ = 0;
};

/// A card's provider would be slow at hashing, or unable to, so the default provider does it.
int hashInDefaultProvider(ByteView data, unsigned flags, QXXCryptBlob& digest) {
    CapiHandlePtr hHash;
    QX_TRY(QXXCAPI_HashInit(outPtr(hHash), flags));
    QX_TRY(QXXCAPI_HashUpdate(hHash.get(), data.data(), lengthOf(data), 0));
    return finishHash(hHash, digest);
}

int signingErrorCode(HRESULT status) {
    if (std::ranges::count(kCancellations, status) > 0) return kCancelledByUser;
    return status == ERROR_INVALID_DATA ? kBadArgument : pinErrorCode(status, kSigningFailed);
}

int signHash(const QXXCAPI_KeyRecord& record, const KeyHash& hash, unsigned flags, DWORD capacity,
             QXXCryptBlob& out) {
    Bytes signature;
    DWORD size = capacity;
    const auto sign = [&] {
        // Never a NULL buffer, for which the provider would report success without signing.
        signature.resize(size + 1);
        return CryptSignHashW(hash.get(), record.keySpec, nullptr,
                              flags & kCapiBareDigest ? CRYPT_NOHASHOID : 0, signature.data(), &size);
    };
    bool done = sign();
    // The provider asked for more room than measured: the caller's buffer is too small, ours grows once.
    if (!done && lastStatus() == ERROR_MORE_DATA) {
        if (out.data) {
            callFailed(kLogSource, "CryptSignHash");
            out.length = toInt(size);
            return kBufferTooSmall;
        }
        done = sign();
    }
    if (!done) {
        callFailed(kLogSource, "CryptSignHash");
        return signingErrorCode(lastStatus());
    }
    signature.resize(size);
    QX_TRY(writeBlob(out, signature));
    qxxCAPIReverseBytes(&out);
    return kOk;
}

int signInProvider(const QXXCAPIHandle* hKey, const QXXCAPI_KeyRecord& record, ByteView data, const char* pin,
                   unsigned flags, QXXCryptBlob& out) {
    const CapiHashAlgorithm* algorithm = capiHashById(flags);
    if (!algorithm) return kBadArgument;
    // A provider that takes no PIN may still sign. After a refused PIN, signing could cost another try.
    const int pinResult = QXXCAPI_SetPrivateKeyPin(hKey, pin, 0);
    if (pinResult == kWrongPassword || pinResult == kPinBlocked) return pinResult;

    KeyHash hash;
    QX_TRY(hash.create(record, *algorithm));
    OwnedBlob digest;
    if (flags & kCapiHashFirst) QX_TRY(hashInDefaultProvider(data, flags, digest));
    QX_TRY(hash.setDigest(digest.data ? digest.bytes() : data, "QXXCAPI_PureSign invalid data size"));

    const int capacity = out.data ? std::max(out.length, 0) : QXXCAPI_KeySize(hKey);
    if (capacity < 0) return lastStatus() == SCARD_W_WRONG_CHV ? kKeyNeedsPin : kCallFailed;
    return signHash(record, hash, flags, capacity, out);
}

int verifyHash(const QXXCAPI_KeyRecord& record, const KeyHash& hash, ByteView signature) {
    const Bytes reversed(signature.rbegin(), signature.rend());
    if (CryptVerifySignatureW(hash.get(), reversed.data(), lengthOf(reversed), record.key, nullptr, 0))
        return kOk;
    callFailed(kLogSource, "CryptVerifySignature");
    switch (lastStatus()) {
        case NTE_BAD_KEY: return kUnusableKey;
        case NTE_BAD_SIGNATURE: return kSignatureInvalid;
        default: return kSignatureUnreadable;
    }
}

}  // namespace

int QXXCAPI_PureSign(const QXXCAPIHandle* hKey, const void* data, int length, const char* pin, unsigned flags,
                     QXXCryptBlob* out) {
    return guarded(kLogSource, [&] {
        QXXCAPI_KeyRecord* record = nullptr;
        QX_TRY(unwrap(hKey, kCapiPrivateKey, record));
        if (!isRange(data, length) || !out) return kBadArgument;
        if (record->isCng()) return signWithCng(*record, bytesOf(data, length), textOf(pin), flags, *out);
        return signInProvider(hKey, *record, bytesOf(data, length), pin, flags, *out);
    });
}

int QXXCAPI_PureVerify(const QXXCAPIHandle* hKey, const void* signature, int signatureLength,
                       const void* data, int length, unsigned flags) {
    return guarded(kLogSource, [&] {
        const QXXCAPI_KeyRecord* record = nullptr;
        QX_TRY(unwrap(hKey, kCapiPublicKey, record));
        const CapiHashAlgorithm* algorithm = capiHashById(flags);
        if (!algorithm || !isRange(signature, signatureLength) || !isRange(data, length)) return kBadArgument;

        KeyHash hash;
        QX_TRY(hash.create(*record, *algorithm));
        const ByteView input = bytesOf(data, length);
        QX_TRY(flags & kCapiHashFirst ? addToHash(hash.get(), input)
                                      : hash.setDigest(input, "QXXCAPI_PureVerify invalid data size"));
        return verifyHash(*record, hash, bytesOf(signature, signatureLength));
    });
}

}  // namespace vela
