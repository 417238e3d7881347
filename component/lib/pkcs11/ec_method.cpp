/*
 * Builds an OpenSSL EC_KEY_METHOD whose signing and key agreement are carried out by a token.
 * OpenSSL calls the two callbacks with an EC_KEY, from which referenceOf finds the session and
 * object to use. Each callback leaves the layer's code in key->result, because OpenSSL itself
 * learns only that the call failed. What the token answers is converted into the objects that
 * OpenSSL expects to own.
 */
#include "pkcs11/ec_method.h"

#include <array>
#include <climits>
#include <new>

#include "pkcs11/key_agreement.h"
#include "pkcs11/key_operations.h"
#include "pkcs11/key_reference.h"
#include "support/log.h"
#include "toolkit/core/der.h"
#include "toolkit/keys/key_parts.h"

namespace vela {
namespace {

using EcMethodPtr = Owned<EC_KEY_METHOD, EC_KEY_METHOD_free>;
using SignaturePtr = Owned<ECDSA_SIG, ECDSA_SIG_free>;

constexpr char kLogSource[] = "qxx_pkcs11_rsa";

/// Enough for P-521, in DER too.
constexpr CK_ULONG kSignatureCapacity = 150;

/// Cryptoki prescribes r and s side by side, but some cards answer in DER. The first bytes of r may look like
/// a DER header, so an answer counts as DER only if it is exactly the encoding of a signature.
SignaturePtr readSignature(ByteView answer) {
    auto signature = decodeDer<SignaturePtr>(answer, d2i_ECDSA_SIG);
    // If 64 raw bytes happened to begin with a valid 8-byte encoding, 8 would differ from 64 and
    // they would still be read as r and s.
    if (signature && i2d_ECDSA_SIG(signature.get(), nullptr) == lengthOf(answer)) return signature;

    // For P-256, a 64-byte answer splits into 32 bytes of r and 32 of s.
    NumberPtr r = numberFrom(answer.first(answer.size() / 2));
    NumberPtr s = numberFrom(answer.subspan(answer.size() / 2));
    signature.reset(ECDSA_SIG_new());
    // Neither number can be zero in a valid ECDSA signature. Past this check ECDSA_SIG_set0 takes
    // ownership of both, hence the releases.
    if (!signature || BN_is_zero(r.get()) || BN_is_zero(s.get())) return nullptr;
    ECDSA_SIG_set0(signature.get(), r.release(), s.release());
    return signature;
}

ECDSA_SIG* ECDSA_pkcs11_do_sign(const std::uint8_t* digest, int digestLength, const BIGNUM* /*kinv*/,
                                const BIGNUM* /*rp*/, EC_KEY* ecKey) {
    QXXP11Crypt_KeyRef* key = referenceOf(ecKey);
    if (!key) return nullptr;
    std::array<std::uint8_t, kSignatureCapacity> answer{};
    CK_ULONG length = kSignatureCapacity;
    key->result =
        QXXP11_Encrypt(key->session, &key->object, digest, digestLength, answer.data(), &length, nullptr);
    if (key->result != kOk) {
        QX_DEBUG("QXXP11_Encrypt %d", key->result);
        return nullptr;
    }
    // The guard keeps C++ exceptions from passing through OpenSSL's C code.
    return guardedOr<ECDSA_SIG*>(nullptr, [&] { return readSignature({answer.data(), length}).release(); });
}

int ecdh_pkcs11_compute_key(std::uint8_t** out, std::size_t* outLength, const EC_POINT* peer,
                            const EC_KEY* ecKey) {
    return guardedOr(0, [&] {
        QXXP11Crypt_KeyRef* key = referenceOf(ecKey);
        if (!key) {
            QX_DEBUG("pKey = NULL");
            return 0;
        }
        const EC_GROUP* group = EC_KEY_get0_group(ecKey);
        const Bytes point = encodePoint(group, peer);
        if (point.empty()) {
            QX_DEBUG("ulEphemeralPubKeyLen = 0");
            return 0;
        }
        // Rounds the field size up to whole bytes: 521 bits give (521 + 7) / 8 = 66.
        const CK_ULONG length = (EC_GROUP_get_degree(group) + CHAR_BIT - 1) / CHAR_BIT;
        SecretBytes secret(length);
        key->result = QXXP11_ECDHComputeKey(key->session, &key->object, point.data(), lengthOf(point),
                                            nullptr, 0, 0, secret.data(), &length);
        if (key->result != kOk) {
            QX_DEBUG("QXXP11_ECDHComputeKey %d", key->result);
            return 0;
        }
        *out = static_cast<std::uint8_t*>(OPENSSL_memdup(secret.data(), length));
        *outLength = length;
        // The copy is made with OpenSSL's allocator because the receiver frees it with
        // OPENSSL_free.
        return *out ? 1 : 0;
    });
}

EcMethodPtr newMethod() {
    // Starting from a copy of the default method keeps OpenSSL's behaviour for all that is not
    // replaced below.
    EcMethodPtr method{EC_KEY_METHOD_new(EC_KEY_OpenSSL())};
    if (!method) throw std::bad_alloc{};
    // OpenSSL's outer function only encodes what the inner one gives.
    decltype(ECDSA_sign_ex)* signAndEncode = nullptr;
    EC_KEY_METHOD_get_sign(method.get(), &signAndEncode, nullptr, nullptr);
    EC_KEY_METHOD_set_sign(method.get(), signAndEncode, nullptr, ECDSA_pkcs11_do_sign);
    EC_KEY_METHOD_set_compute_key(method.get(), ecdh_pkcs11_compute_key);
    return method;
}

}  // namespace

const EC_KEY_METHOD* qxxP11Crypt_ECDSAMethod() {
    // Initialised once, even with several threads. The caller only borrows the pointer and must
    // not free it.
    static const EcMethodPtr method = newMethod();
    return method.get();
}

}  // namespace vela
