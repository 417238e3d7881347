#include "toolkit/containers/envelope.h"

#include <openssl/cms.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/rsa.h>

#include <span>

#include "support/guard.h"
#include "support/log.h"
#include "toolkit/containers/rsa_parameters.h"
#include "toolkit/core/asn1_method.h"
#include "toolkit/core/error_queue.h"
#include "toolkit/core/memory_stream.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/cipher_key.h"
#include "toolkit/keys/hash.h"
#include "toolkit/keys/key.h"
#include "toolkit/keys/key_properties.h"
#include "toolkit/keys/sign_flags.h"
#include "toolkit/keys/token_key.h"
#include "toolkit/x509/certificate.h"

namespace vela {
namespace {

using EnvelopePtr = Owned<CMS_ContentInfo, CMS_ContentInfo_free>;

constexpr char kLogSource[] = "QXXCrypt";
constexpr int kCipherIdMask = 0xFF;
constexpr unsigned kEnvelopeFlags = CMS_KEY_PARAM | CMS_BINARY;

// Without the second flag, OpenSSL answers a failed private-key operation by going on with a random key, and
// reports success with garbage whenever the padding happens to be right.
constexpr unsigned kDecryptFlags = CMS_BINARY | CMS_DEBUG_DECRYPT;

/// OpenSSL would choose the AES key wrap for a DES key too, which is too short for it.
bool chooseKeyWrap(CMS_RecipientInfo* recipient, const EVP_CIPHER* cipher) {
    if (EVP_CIPHER_get_nid(cipher) != NID_des_cbc) return true;
    EVP_CIPHER_CTX* context = CMS_RecipientInfo_kari_get0_ctx(recipient);
    return context && EVP_EncryptInit_ex(context, EVP_des_ede3_wrap(), nullptr, nullptr, nullptr);
}

bool setKeyParameters(CMS_RecipientInfo* recipient, const EVP_PKEY* key, const EVP_CIPHER* cipher,
                      int digestFlags) {
    EVP_PKEY_CTX* context = CMS_RecipientInfo_get0_pkey_ctx(recipient);
    const EVP_MD* digest = paddingHash(digestFlags).digest();
    const int type = EVP_PKEY_get_base_id(key);
    if (type == EVP_PKEY_EC)
        return EVP_PKEY_CTX_set_ecdh_kdf_md(context, digest) > 0 && chooseKeyWrap(recipient, cipher);
    if (type != EVP_PKEY_RSA || (digestFlags & kPaddingMask) != kPaddingOaep) return true;
    return EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) > 0 &&
           EVP_PKEY_CTX_set_rsa_oaep_md(context, digest) > 0 &&
           EVP_PKEY_CTX_set_rsa_mgf1_md(context, digest) > 0;
}

int addRecipients(CMS_ContentInfo* envelope, std::span<const QXXCryptHandle* const> recipients,
                  const EVP_CIPHER* cipher, int digestFlags) {
    bool anyAdded = false;
    for (int index = 0; index < lengthOf(recipients); ++index) {
        X509* cert = nullptr;
        QX_TRY(unwrap(recipients[index], "hCert", cert));
        CMS_RecipientInfo* recipient = CMS_add1_recipient_cert(envelope, cert, kEnvelopeFlags);
        if (!recipient) {
            QX_DEBUG("recipient %d is left out '%s'", index, lastErrorText().c_str());
            continue;
        }
        if (!setKeyParameters(recipient, X509_get0_pubkey(cert), cipher, digestFlags)) return kCallFailed;
        anyAdded = true;
    }
    return anyAdded ? kOk : kNotCertificate;
}

int unwrapRecipient(const QXXCryptHandle* hCert, const QXXCryptHandle* hKey, X509*& cert,
                    CallSite site = {}) {
    QX_TRY(unwrap(hCert, "hCert", cert, site));
    const EVP_PKEY* publicKey = X509_get0_pubkey(cert);
    return publicKey ? qxxCrypt_CheckKeyMatch(hKey, publicKey) : kCallFailed;
}

/// The hash of the first OAEP recipient that is `cert`, or with NULL anyone; NULL when there is none.
const HashAlgorithm* oaepHashFor(CMS_ContentInfo* envelope, X509* cert) {
    const STACK_OF(CMS_RecipientInfo)* recipients = CMS_get0_RecipientInfos(envelope);
    for (int index = 0; index < sk_CMS_RecipientInfo_num(recipients); ++index) {
        CMS_RecipientInfo* recipient = sk_CMS_RecipientInfo_value(recipients, index);
        if (CMS_RecipientInfo_type(recipient) != CMS_RECIPINFO_TRANS) continue;
        if (cert && CMS_RecipientInfo_ktri_cert_cmp(recipient, cert) != 0) continue;
        X509_ALGOR* algorithm = nullptr;
        CMS_RecipientInfo_ktri_get0_algs(recipient, nullptr, nullptr, &algorithm);
        if (OBJ_obj2nid(algorithm->algorithm) == NID_rsaesOaep) return oaepHashOf(algorithm);
    }
    return nullptr;
}

int decryptionFailure(unsigned long error) {
    if (ERR_GET_LIB(error) != ERR_LIB_CMS) return kDecryptionFailed;
    switch (ERR_GET_REASON(error)) {
        case CMS_R_ERROR_GETTING_PUBLIC_KEY: return kNotPkcs7;
        case CMS_R_NO_CONTENT: return kNotCertificate;
        default: return kDecryptionFailed;
    }
}

}  // namespace

int QXXCrypt_EnvelopeEncrypt(const QXXCryptHandle* const* recipients, int count, const void* data, int length,
                             int cipherId, int digestFlags, QXXCryptBlob* out) {
    return guarded([&] {
        if (!isRange(recipients, count) || !isRange(data, length) || !out) return kBadArgument;
        QXXCrypt_Init();
        const int algorithm = cipherId & kCipherIdMask;
        if (algorithm == kCipherUnsupported) return kBadArgument;
        const EVP_CIPHER* cipher = nullptr;
        QX_TRY(chooseCipher(algorithm, kModeDefault, cipher));

        const EnvelopePtr envelope{CMS_EnvelopedData_create(cipher)};
        if (!envelope) return kCallFailed;
        QX_TRY(addRecipients(envelope.get(), {recipients, recipients + count}, cipher, digestFlags));
        if (!CMS_set_detached(envelope.get(), 0) ||
            !CMS_final(envelope.get(), memoryReader(bytesOf(data, length)).get(), nullptr, kEnvelopeFlags)) {
            QX_DEBUG("CMS_final %d '%s'", lastErrorReason(), lastErrorText().c_str());
            return kCallFailed;
        }
        return qxxCrypt_ASN1_Encode(envelope.get(), i2d_CMS_ContentInfo, false, nullptr, out);
    });
}

int QXXCrypt_Decrypt(const QXXCryptHandle* hCert, const QXXCryptHandle* hKey, const void* der, int length,
                     int /*reserved*/, QXXCryptBlob* out) {
    return guarded([&] {
        EVP_PKEY* key = nullptr;
        QX_TRY(unwrapKey(hKey, "hKey", kHandlePrivateKey, key));
        if (!out) return kBadArgument;
        QXXCrypt_Init();
        ERR_clear_error();

        const auto envelope = decodeDer<EnvelopePtr>(bytesOf(der, length), d2i_CMS_ContentInfo);
        if (!envelope) {
            QX_DEBUG("d2i_CMS_ContentInfo %d '%s'", lastErrorReason(), lastErrorText().c_str());
            return kNotPkcs7;
        }
        X509* cert = nullptr;
        if (hCert) QX_TRY(unwrapRecipient(hCert, hKey, cert));

        const KeyOperation operation{key, oaepHashFor(envelope.get(), cert)};
        operation.announceOaep();
        const BioPtr content = memoryWriter();
        QX_DEBUG("%s %d\n", "CMS_decrypt", length);
        if (!CMS_decrypt(envelope.get(), key, cert, nullptr, content.get(), kDecryptFlags)) {
            QX_DEBUG("CMS_decrypt %d '%s'", lastErrorReason(), lastErrorText().c_str());
            return decryptionFailure(qxxCrypt_GetLastError());
        }
        return writeBlob(*out, contentOf(content.get()));
    });
}

}  // namespace vela
