#include "toolkit/containers/pkcs7_streams.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <new>
#include <optional>

#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/rsa_parameters.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/keys/key.h"
#include "toolkit/keys/key_operations.h"

namespace vela {
namespace {

/// What the stages are made from. A field that the type of message lacks is NULL.
struct Fields {
    const STACK_OF(X509_ALGOR) * digests = nullptr;
    const STACK_OF(PKCS7_RECIP_INFO) * recipients = nullptr;
    PKCS7_ENC_CONTENT* encrypted = nullptr;
};

std::optional<Fields> fieldsOf(const PKCS7* message) {
    if (!message || !message->d.ptr) return std::nullopt;
    const auto& body = message->d;
    switch (OBJ_obj2nid(message->type)) {
        case NID_pkcs7_data: return Fields{};
        case NID_pkcs7_signed: return Fields{body.sign->md_algs};
        case NID_pkcs7_enveloped:
            return Fields{nullptr, body.enveloped->recipientinfo, body.enveloped->enc_data};
        case NID_pkcs7_signedAndEnveloped:
            return Fields{body.signed_and_enveloped->md_algs, body.signed_and_enveloped->recipientinfo,
                          body.signed_and_enveloped->enc_data};
        default: return std::nullopt;
    }
}

/// Puts the stage at the inner end of the chain, and lends it.
BIO* append(BioPtr& chain, BioPtr stage) {
    if (!stage) throw std::bad_alloc{};
    BIO* added = stage.release();
    chain.reset(chain ? BIO_push(chain.release(), added) : added);
    return added;
}

bool appendDigests(BioPtr& chain, const STACK_OF(X509_ALGOR) * digests) {
    for (const X509_ALGOR* algorithm : itemsOf<X509_ALGOR>(digests)) {
        const EVP_MD* digest = EVP_get_digestbyobj(algorithm->algorithm);
        if (!digest ||
            BIO_set_md(append(chain, BioPtr{BIO_new(BIO_f_md())}), const_cast<EVP_MD*>(digest)) <= 0)
            return failPkcs7(PKCS7_R_UNKNOWN_DIGEST_TYPE);
    }
    return true;
}

/// Lends the context of the new stage, which has no key yet; NULL when the cipher is not available.
EVP_CIPHER_CTX* appendCipher(BioPtr& chain, const EVP_CIPHER* cipher, bool encrypt) {
    EVP_CIPHER_CTX* context = nullptr;
    BIO_get_cipher_ctx(append(chain, BioPtr{BIO_new(BIO_f_cipher())}), &context);
    return cipher && EVP_CipherInit_ex(context, cipher, nullptr, nullptr, nullptr, encrypt) ? context
                                                                                            : nullptr;
}

bool nameCipher(X509_ALGOR* algorithm, EVP_CIPHER_CTX* context) {
    return X509_ALGOR_set0(algorithm, OBJ_nid2obj(EVP_CIPHER_CTX_get_type(context)), V_ASN1_NULL, nullptr) &&
           EVP_CIPHER_param_to_asn1(context, algorithm->parameter) > 0;
}

bool appendEncryption(BioPtr& chain, const Fields& fields, int paddingFlags) {
    EVP_CIPHER_CTX* context = appendCipher(chain, fields.encrypted->cipher, true);
    if (!context) return failPkcs7(PKCS7_R_CIPHER_NOT_INITIALIZED);

    SecretBytes key(EVP_CIPHER_CTX_get_key_length(context));
    std::uint8_t iv[EVP_MAX_IV_LENGTH];
    if (RAND_bytes(iv, sizeof iv) <= 0 || EVP_CIPHER_CTX_rand_key(context, key.data()) <= 0 ||
        !EVP_EncryptInit_ex(context, nullptr, nullptr, key.data(), iv) ||
        !nameCipher(fields.encrypted->algorithm, context))
        return failPkcs7(ERR_R_EVP_LIB);

    for (auto* recipient : itemsOf<PKCS7_RECIP_INFO>(fields.recipients)) {
        if (!qxxCrypt_PKCS7EncodeRecipientInfo(recipient, key, paddingFlags)) return false;
    }
    return true;
}

const PKCS7_RECIP_INFO* findRecipient(const STACK_OF(PKCS7_RECIP_INFO) * recipients, const X509* cert) {
    if (!cert) return nullptr;
    for (const auto* recipient : itemsOf<PKCS7_RECIP_INFO>(recipients)) {
        if (X509_NAME_cmp(recipient->issuer_and_serial->issuer, X509_get_issuer_name(cert)) == 0 &&
            ASN1_INTEGER_cmp(recipient->issuer_and_serial->serial, X509_get0_serialNumber(cert)) == 0)
            return recipient;
    }
    return nullptr;
}

bool openKey(const PKCS7_RECIP_INFO* recipient, const QXXCryptHandle* hKey, SecretBytes& key) {
    int flags = 0;
    if (OBJ_obj2nid(recipient->key_enc_algor->algorithm) == NID_rsaesOaep) {
        const HashAlgorithm* hash = oaepHashOf(recipient->key_enc_algor);
        if (!hash) return failPkcs7(PKCS7_R_UNKNOWN_DIGEST_TYPE);
        flags = kPaddingOaep | static_cast<int>(hash->id);
    }
    if (checkHandle(hKey, "hKey", kHandlePrivateKey) != kOk) return failPkcs7(ERR_R_EVP_LIB);

    key.resize(hKey->keyOps->size(hKey));
    QXXCryptBlob opened{lengthOf(key), key.data()};
    const ByteView sealed = stringBytes(recipient->enc_key);
    if (hKey->keyOps->decrypt(hKey, sealed.data(), lengthOf(sealed), flags, &opened) != kOk)
        return failPkcs7(ERR_R_EVP_LIB);
    key.resize(opened.length);
    return true;
}

bool appendDecryption(BioPtr& chain, const Fields& fields, const QXXCryptHandle* hKey, const X509* cert) {
    const X509_ALGOR* algorithm = fields.encrypted->algorithm;
    EVP_CIPHER_CTX* context = appendCipher(chain, EVP_get_cipherbyobj(algorithm->algorithm), false);
    if (!context) return failPkcs7(PKCS7_R_UNSUPPORTED_CIPHER_TYPE);
    const PKCS7_RECIP_INFO* recipient = findRecipient(fields.recipients, cert);
    if (!recipient) return failPkcs7(PKCS7_R_NO_RECIPIENT_MATCHES_CERTIFICATE);
    SecretBytes key;
    if (!openKey(recipient, hKey, key)) return false;

    if (EVP_CIPHER_CTX_get_iv_length(context) > 0 &&
        (!algorithm->parameter || EVP_CIPHER_asn1_to_param(context, algorithm->parameter) <= 0))
        return failPkcs7(ERR_R_EVP_LIB);
    if (key.empty() || EVP_CIPHER_CTX_set_key_length(context, lengthOf(key)) <= 0)
        return failPkcs7(PKCS7_R_DECRYPT_ERROR);
    return EVP_DecryptInit_ex(context, nullptr, nullptr, key.data(), nullptr) || failPkcs7(ERR_R_EVP_LIB);
}

BioPtr destinationOf(const PKCS7* message) {
    const auto content = carriedContent(message);
    if (isSignedData(message) && !content) return BioPtr{BIO_new(BIO_s_null())};
    if (content && !content->empty()) return memoryReader(*content);
    BioPtr stream = memoryWriter();
    BIO_set_mem_eof_return(stream.get(), 0);
    return stream;
}

BioPtr sourceOf(const PKCS7* message, const Fields& fields) {
    if (fields.encrypted && fields.encrypted->enc_data)
        return memoryReader(stringBytes(fields.encrypted->enc_data));
    return memoryReader(carriedContent(message).value_or(ByteView{}));
}

}  // namespace

bool failPkcs7(int reason) {
    ERR_raise(ERR_LIB_PKCS7, reason);
    return false;
}

BioPtr qxxCrypt_PKCS7DataInit(PKCS7* message, BioPtr input, int paddingFlags) {
    const auto fields = fieldsOf(message);
    if (!fields) {
        failPkcs7(PKCS7_R_UNSUPPORTED_CONTENT_TYPE);
        return nullptr;
    }
    message->state = PKCS7_S_HEADER;
    BioPtr chain;
    if (!appendDigests(chain, fields->digests)) return nullptr;
    if (fields->encrypted && !appendEncryption(chain, *fields, paddingFlags)) return nullptr;
    append(chain, input ? std::move(input) : destinationOf(message));
    return chain;
}

bool qxxCrypt_PKCS7EncodeRecipientInfo(PKCS7_RECIP_INFO* recipient, ByteView key, int paddingFlags) {
    KeyPtr publicKey{X509_get_pubkey(recipient->cert)};
    HandlePtr hKey;
    if (!publicKey || wrapPublicKey(std::move(publicKey), outPtr(hKey)) != kOk)
        return failPkcs7(ERR_R_X509_LIB);
    OwnedBlob sealed;
    if (QXXCrypt_PublicEncrypt(hKey.get(), key.data(), lengthOf(key), paddingFlags, &sealed) != kOk)
        return failPkcs7(ERR_R_EVP_LIB);
    if (!ASN1_STRING_set(recipient->enc_key, sealed.data, sealed.length)) throw std::bad_alloc{};
    return true;
}

BioPtr qxxCrypt_PKCS7DataDecode(PKCS7* message, const QXXCryptHandle* hKey, BioPtr input, const X509* cert) {
    const auto fields = fieldsOf(message);
    if (!fields || PKCS7_type_is_data(message)) {
        failPkcs7(PKCS7_R_UNSUPPORTED_CONTENT_TYPE);
        return nullptr;
    }
    BioPtr chain;
    if (!appendDigests(chain, fields->digests)) return nullptr;
    if (fields->encrypted && !appendDecryption(chain, *fields, hKey, cert)) return nullptr;
    append(chain, input ? std::move(input) : sourceOf(message, *fields));
    return chain;
}

bool writeContent(ByteView content, BIO* stream, int pkcs7Flags) {
    if (pkcs7Flags & PKCS7_TEXT)
        return SMIME_text(memoryReader(content).get(), stream) || failPkcs7(PKCS7_R_SMIME_TEXT_ERROR);
    const int length = lengthOf(content);
    return length == 0 || BIO_write(stream, content.data(), length) == length || failPkcs7(ERR_R_BIO_LIB);
}

}  // namespace vela
