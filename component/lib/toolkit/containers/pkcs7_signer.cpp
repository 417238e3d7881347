#include "toolkit/containers/pkcs7_signer.h"

#include <openssl/err.h>

#include "support/log.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/rsa_parameters.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/der.h"
#include "toolkit/keys/key_operations.h"
#include "toolkit/keys/key_properties.h"
#include "toolkit/x509/chain.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "openssl_modify";
constexpr long kSignerInfoVersion = 1;

struct Capability {
    int cipher;
    int keyBits;  ///< 0 for a cipher with one size of key.
};

constexpr Capability kSmimeCapabilities[] = {
    {NID_des_ede3_cbc, 0}, {NID_rc2_cbc, 128}, {NID_rc2_cbc, 64}, {NID_des_cbc, 0}, {NID_rc2_cbc, 40},
};

void freeAlgorithms(STACK_OF(X509_ALGOR) * algorithms) {
    sk_X509_ALGOR_pop_free(algorithms, X509_ALGOR_free);
}

bool qxxCrypt_PKCS7SetSigner(PKCS7_SIGNER_INFO* info, X509* cert, const HashAlgorithm& hash) {
    const EVP_PKEY* key = X509_get0_pubkey(cert);
    return key && ASN1_INTEGER_set(info->version, kSignerInfoVersion) &&
           X509_NAME_set(&info->issuer_and_serial->issuer, X509_get_issuer_name(cert)) &&
           ASN1_STRING_copy(info->issuer_and_serial->serial, X509_get0_serialNumber(cert)) &&
           X509_ALGOR_set0(info->digest_alg, OBJ_nid2obj(hash.nid), V_ASN1_NULL, nullptr) &&
           X509_ALGOR_set0(info->digest_enc_alg, OBJ_nid2obj(EVP_PKEY_get_base_id(key)), V_ASN1_NULL,
                           nullptr);
}

int choosePss(PKCS7_SIGNER_INFO* info, const QXXCryptHandle* hKey, const HashAlgorithm& hash) {
    // An EC key would sign with ECDSA under the name of PSS.
    if (hash.id == kHashMd5 || hKey->keyOps->type(hKey) == EVP_PKEY_EC)
        return signingFailure(PKCS7_R_UNKNOWN_DIGEST_TYPE);
    return setPssAlgorithm(info->digest_enc_alg, hash) ? kOk : signingFailure(ERR_R_MALLOC_FAILURE);
}

bool addCertificates(PKCS7* message, const Signer& signer) {
    if (!PKCS7_add_certificate(message, signer.cert)) return false;
    for (X509* issuer : itemsOf<X509>(signer.issuers.get())) {
        if (!PKCS7_add_certificate(message, issuer)) return false;
    }
    return true;
}

bool addFirstAttributes(PKCS7_SIGNER_INFO* info) {
    const Owned<STACK_OF(X509_ALGOR), freeAlgorithms> capabilities{sk_X509_ALGOR_new_null()};
    if (!capabilities) return false;
    for (const auto& [cipher, keyBits] : kSmimeCapabilities) {
        if (!PKCS7_simple_smimecap(capabilities.get(), cipher, keyBits)) return false;
    }
    return PKCS7_add_attrib_content_type(info, OBJ_nid2obj(NID_pkcs7_data)) &&
           PKCS7_add_attrib_smimecap(info, capabilities.get());
}

/// The certificates and first attributes that the QXXCryptSignFlags in `flags` ask for.
bool addAskedFor(PKCS7* message, const Signer& signer, int flags, PKCS7_SIGNER_INFO* info) {
    if (!(flags & kSignNoCertificates) && !addCertificates(message, signer)) return false;
    return !(flags & kSignAttributes) || addFirstAttributes(info);
}

/// The hash of `hashFlags`, once the key is known to be the certificate's.
int chooseHash(const Signer& signer, int hashFlags, const HashAlgorithm*& hash) {
    hash = hashById(hashFlags);
    if (!hash) return signingFailure(PKCS7_R_UNKNOWN_DIGEST_TYPE);
    if (qxxCrypt_CheckKeyMatch(signer.hKey, X509_get0_pubkey(signer.cert)) != kOk)
        return signingFailure(PKCS7_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE);
    return kOk;
}

int encodeAttributes(STACK_OF(X509_ATTRIBUTE) * attributes, const ASN1_ITEM* type, Bytes& der) {
    const auto encoder = [type](auto* list, std::uint8_t** cursor) {
        return ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(list), cursor, type);
    };
    return encodeDer(attributes, encoder, der);
}

/// Completes the attributes with the content's digest, which it then replaces by theirs.
int digestThroughAttributes(PKCS7_SIGNER_INFO* info, const HashAlgorithm& hash, Bytes& digest) {
    if (!PKCS7_add0_attrib_signing_time(info, nullptr) ||
        !PKCS7_add1_attrib_digest(info, digest.data(), lengthOf(digest)))
        return kOutOfMemory;
    // This encoding also sorts the list, so the message will hold the attributes in the order signed.
    Bytes der;
    QX_TRY(encodeAttributes(info->auth_attr, ASN1_ITEM_rptr(PKCS7_ATTR_SIGN), der));
    return hashBytes(hash, der, digest);
}

int qxxCrypt_RSASign(PKCS7_SIGNER_INFO* info, const QXXCryptHandle* hKey, const HashAlgorithm& hash,
                     const Bytes& digest) {
    const bool pss = OBJ_obj2nid(info->digest_enc_alg->algorithm) == NID_rsassaPss;
    Bytes input = digest;
    if (!pss && hKey->keyOps->type(hKey) != EVP_PKEY_EC) QX_TRY(encodeDigestInfo(hash.nid, digest, input));

    OwnedBlob signature;
    const int flags = pss ? kPaddingPss | static_cast<int>(hash.id) : 0;
    QX_TRY(hKey->keyOps->encrypt(hKey, input.data(), lengthOf(input), flags, &signature));
    if (signature.length == 0) return kSigningFailed;
    return ASN1_STRING_set(info->enc_digest, signature.data, signature.length) ? kOk : kOutOfMemory;
}

int signContent(PKCS7_SIGNER_INFO* info, const QXXCryptHandle* hKey, ByteView content) {
    const HashAlgorithm* hash = hashByNid(OBJ_obj2nid(info->digest_alg->algorithm));
    if (!hash) return kNotSupported;
    Bytes digest;
    QX_TRY(hashBytes(*hash, content, digest));
    if (sk_X509_ATTRIBUTE_num(info->auth_attr) > 0) QX_TRY(digestThroughAttributes(info, *hash, digest));
    return qxxCrypt_RSASign(info, hKey, *hash, digest);
}

}  // namespace

int unwrapSigner(const QXXCryptHandle* hCert, const QXXCryptHandle* hKey, Signer& signer, CallSite site) {
    QX_TRY(unwrap(hCert, "hCert", signer.cert, site));
    QX_TRY(checkHandle(hKey, "hKey", kHandlePrivateKey, site));
    signer.hKey = hKey;
    return kOk;
}

int findIssuers(X509_STORE* store, Signer& signer) {
    QX_TRY(qxxCrypt_BuildChain(store, signer.cert, kCompleteChainOnly, outPtr(signer.issuers), nullptr));
    if (signer.issuers) X509_free(sk_X509_shift(signer.issuers.get()));
    return kOk;
}

int signingFailure(int reason) {
    ERR_raise(ERR_LIB_PKCS7, reason);
    switch (reason) {
        case ERR_R_MALLOC_FAILURE: return kOutOfMemory;
        case PKCS7_R_UNKNOWN_DIGEST_TYPE: return kBadArgument;
        case PKCS7_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE: return kKeyMismatch;
        default: return kSigningFailed;
    }
}

int qxxCrypt_PKCS7AddSigner(PKCS7* message, X509* cert, const HashAlgorithm& hash, PKCS7_SIGNER_INFO*& info) {
    SignerInfoPtr added{PKCS7_SIGNER_INFO_new()};
    if (!added || !qxxCrypt_PKCS7SetSigner(added.get(), cert, hash) ||
        !PKCS7_add_signer(message, added.get()))
        return signingFailure(PKCS7_R_PKCS7_ADD_SIGNATURE_ERROR);
    info = added.release();
    return kOk;
}

int prepareSignature(PKCS7* message, const Signer& signer, int flags, int hashFlags,
                     PKCS7_SIGNER_INFO*& info) {
    const HashAlgorithm* hash = nullptr;
    QX_TRY(chooseHash(signer, hashFlags, hash));
    QX_TRY(qxxCrypt_PKCS7AddSigner(message, signer.cert, *hash, info));
    if ((hashFlags & kPaddingMask) == kPaddingPss) QX_TRY(choosePss(info, signer.hKey, *hash));
    return addAskedFor(message, signer, flags, info) ? kOk : signingFailure(ERR_R_MALLOC_FAILURE);
}

int placeContent(PKCS7* message, ByteView content) {
    if (!carriedContent(message)) return kOk;
    ASN1_OCTET_STRING* place = PKCS7_get_octet_string(message->d.sign->contents);
    return ASN1_STRING_set(place, content.data(), lengthOf(content)) ? kOk
                                                                     : signingFailure(ERR_R_MALLOC_FAILURE);
}

int qxxCrypt_PKCS7DataFinal(PKCS7* message, const QXXCryptHandle* hKey, ByteView content) {
    QX_TRY(placeContent(message, content));
    for (auto* info : itemsOf<PKCS7_SIGNER_INFO>(PKCS7_get_signer_info(message))) {
        const int result = signContent(info, hKey, content);
        if (result == kOk) continue;
        QX_DEBUG("signing %d", result);
        return signingFailure(PKCS7_R_PKCS7_DATASIGN);
    }
    return kOk;
}

int encodeSignedAttributes(const PKCS7_SIGNER_INFO* info, Bytes& der) {
    return encodeAttributes(info->auth_attr, ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY), der);
}

}  // namespace vela
