/*
 * Computes an ECDH shared secret from a private and a public key handle, and returns either the
 * secret itself or a key derived from it. Both handles are unwrapped, agree makes the raw secret,
 * and the hash id in the flags decides whether deriveKey follows. The result is built in an
 * OwnedBlob and handed over only at the end, so a failure on the way leaves the caller nothing to
 * free.
 */
#include "toolkit/keys/ecdh.h"

#include <climits>

#include "support/guard.h"
#include "support/log.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/derivation.h"
#include "toolkit/keys/key_parts.h"
#include "toolkit/keys/token_key.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCrypt";

// The caller has made sure that both keys are EC. EC_GROUP_cmp gives 0 only for equal curves, so
// an error during the comparison is refused like a mismatch.
int agree(const EVP_PKEY* key, const EC_KEY* peer, SecretBytes& secret) {
    const EC_KEY* own = ecKeyOf(key);
    const EC_GROUP* group = EC_KEY_get0_group(own);
    const EC_POINT* point = EC_KEY_get0_public_key(peer);
    // A point of another curve, which the peer may have chosen to be weak, would give the key away.
    if (!point || EC_GROUP_cmp(group, EC_KEY_get0_group(peer), nullptr) != 0) {
        QX_DEBUG("SSL_F_SSL3_GET_CLIENT_KEY_EXCHANGE, ERR_R_ECDH_LIB");
        return kCallFailed;
    }
    // Rounds up to whole bytes: 256 bits give 32, and 521 bits give 66.
    secret.resize((EC_GROUP_get_degree(group) + CHAR_BIT - 1) / CHAR_BIT);
    const KeyOperation operation{key};
    // Without a KDF argument the result is the raw x coordinate, and any length but the full one
    // counts as a failure.
    if (ECDH_compute_key(secret.data(), secret.size(), point, own, nullptr) == lengthOf(secret)) return kOk;
    const int result = operation.failure(kCallFailed);
    QX_DEBUG("ECDH_compute_key %d", result);
    return result;
}

int deriveKey(ByteView secret, ByteView sharedInfo, const HashAlgorithm& hash, int length, OwnedBlob& key) {
    if (length < 0) return kBadArgument;
    QX_TRY(reserveBlob(key, length));
    if (qxxECDH_KDF_NIST(key.data, length, secret.data(), lengthOf(secret), sharedInfo.data(),
                         lengthOf(sharedInfo), hash.digest())) {
        return kOk;
    }
    QX_DEBUG("qxxECDH_KDF_NIST error");
    return kCallFailed;
}

}  // namespace

int QXXCrypt_ECDHComputeKey(const QXXCryptHandle* hPriKey, const QXXCryptHandle* hEphemeralPubKey,
                            const void* sharedInfo, int sharedInfoLength, int outLength, int flags,
                            std::uint8_t** out) {
    return guarded([&] {
        EVP_PKEY* key = nullptr;
        EVP_PKEY* peer = nullptr;
        QX_TRY(unwrapKey(hPriKey, "hPriKey", kHandlePrivateKey, key));
        QX_TRY(unwrapKey(hEphemeralPubKey, "hEphemeralPubKey", kHandlePublicKey, peer));
        if (!isRange(sharedInfo, sharedInfoLength) || !out) return kBadArgument;
        *out = nullptr;
        QXXCrypt_Init();
        if (!ecKeyOf(key) || !ecKeyOf(peer)) return kUnusableKey;

        SecretBytes secret;
        QX_TRY(agree(key, ecKeyOf(peer), secret));
        OwnedBlob result;
        // The id is compared directly and not through hashById, so id 0 gives the raw secret here
        // instead of meaning SHA-1. The raw secret does not depend on outLength or sharedInfo:
        // P-256 keys give 32 bytes whatever was asked.
        if (const int id = flags & kHashIdMask; id == kHashSha1 || id == kHashSha256) {
            QX_TRY(
                deriveKey(secret, bytesOf(sharedInfo, sharedInfoLength), *hashById(id), outLength, result));
        } else {
            QX_TRY(writeBlob(result, secret));
        }
        *out = result.release().data;
        return kOk;
    });
}

}  // namespace vela
