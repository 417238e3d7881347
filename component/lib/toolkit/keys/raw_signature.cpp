/*
 * Signs and verifies with the operations attached to a key handle, without any container around
 * the signature. Both directions build the same value through signedValue, so a signature verifies
 * only under flags that lead to the same digest and wrapping. RSA and EC part ways in
 * checkSignature: RSA recovers the signed value and compares it here, EC leaves the comparison to
 * the key's operation.
 */
#include "toolkit/keys/raw_signature.h"

#include <algorithm>

#include "support/guard.h"
#include "support/log.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/key_operations.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCrypt";

// The handle must have keyOps; both public functions test that before they call anything that
// comes here.
bool isEcKey(const QXXCryptHandle* hKey) {
    return hKey->keyOps->type(hKey) == EVP_PKEY_EC;
}

/// What the key signs: the digest of the input, in a DigestInfo where one belongs.
int signedValue(const QXXCryptHandle* hKey, ByteView input, int flags, Bytes& value) {
    const HashAlgorithm* hash = hashById(flags);
    if (!hash) {
        QX_DEBUG("Unsupported iFlags %X", flags);
        return kBadArgument;
    }
    Bytes digest;
    if (flags & kSignHashFirst) {
        QX_TRY(hashBytes(*hash, input, digest));
    } else if (lengthOf(input) == hash->size) {
        digest.assign(input.begin(), input.end());
    } else {
        QX_DEBUG("Invalid md length %d %d", lengthOf(input), hash->size);
        return kBadArgument;
    }
    // ECDSA signs the bare digest, so the wrapping applies to RSA alone. With SHA-256 it turns 32
    // bytes into 51.
    if (!(flags & kSignBareDigest) && !isEcKey(hKey)) return encodeDigestInfo(hash->nid, digest, value);
    value = std::move(digest);
    return kOk;
}

int checkSignature(const QXXCryptHandle* hKey, const void* signature, int length, Bytes& expected) {
    // An ECDSA signature does not contain the digest, so the blob that is otherwise the output
    // carries the expected digest in.
    if (isEcKey(hKey)) {
        QXXCryptBlob digest{lengthOf(expected), expected.data()};
        return hKey->keyOps->decrypt(hKey, signature, length, 0, &digest);
    }
    OwnedBlob recovered;
    QX_TRY(hKey->keyOps->decrypt(hKey, signature, length, 0, &recovered));
    return std::ranges::equal(recovered.bytes(), expected) ? kOk : kSignatureInvalid;
}

}  // namespace

int QXXCrypt_PureSign(const QXXCryptHandle* hPriKey, const void* data, int length, int flags,
                      QXXCryptBlob* out) {
    return guarded([&] {
        QX_TRY(checkHandle(hPriKey, "hPriKey", kHandlePrivateKey));
        if (!hPriKey->keyOps || !isRange(data, length) || !out) return kBadArgument;
        QXXCrypt_Init();
        Bytes value;
        QX_TRY(signedValue(hPriKey, bytesOf(data, length), flags, value));
        if (!isEcKey(hPriKey) && lengthOf(value) - 1 > hPriKey->keyOps->size(hPriKey)) return kBadArgument;
        // Flags of 0 ask for PKCS#1 v1.5 padding. The hash id is not passed on, as the value is
        // already complete.
        return hPriKey->keyOps->encrypt(hPriKey, value.data(), lengthOf(value), 0, out);
    });
}

int QXXCrypt_PureVerify(const QXXCryptHandle* hPubKey, const void* signature, int signatureLength,
                        const void* data, int length, int flags) {
    return guarded([&] {
        QX_TRY(checkHandle(hPubKey, "hPubKey", kHandlePublicKey));
        if (!hPubKey->keyOps || !isRange(data, length)) return kBadArgument;
        Bytes expected;
        QX_TRY(signedValue(hPubKey, bytesOf(data, length), flags, expected));
        const int result = checkSignature(hPubKey, signature, signatureLength, expected);
        // The operation's code for a failed decryption is renamed for callers who asked about a
        // signature; other codes pass unchanged.
        return result == kDecryptionFailed ? kSignatureUnreadable : result;
    });
}

}  // namespace vela
