#include "toolkit/containers/pkcs7_envelope.h"

#include <openssl/err.h>

#include <new>

#include "toolkit/containers/pkcs7_streams.h"
#include "toolkit/containers/rsa_parameters.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/keys/sign_flags.h"

namespace vela {
namespace {

constexpr int kPieceSize = 4096;

Pkcs7Ptr newMessage(int type) {
    Pkcs7Ptr message{PKCS7_new()};
    if (!message || !PKCS7_set_type(message.get(), type)) throw std::bad_alloc{};
    return message;
}

bool addRecipient(PKCS7* message, X509* cert, int paddingFlags) {
    PKCS7_RECIP_INFO* recipient = PKCS7_add_recipient(message, cert);
    if (!recipient) return failPkcs7(PKCS7_R_ERROR_ADDING_RECIPIENT);
    if (paddingFlags == 0) return true;
    const HashAlgorithm* hash = hashById(paddingFlags);
    if (!hash || hash->id == kHashMd5) return failPkcs7(PKCS7_R_UNKNOWN_DIGEST_TYPE);
    return setOaepAlgorithm(recipient->key_enc_algor, *hash) || failPkcs7(ERR_R_MALLOC_FAILURE);
}

/// Encrypts the content into the message. OpenSSL's last step does not sign, as no signer info holds a key.
bool seal(PKCS7* message, const STACK_OF(X509) * recipients, const EVP_CIPHER* cipher, ByteView content,
          int paddingFlags) {
    if (!cipher || !PKCS7_set_cipher(message, cipher)) return failPkcs7(PKCS7_R_ERROR_SETTING_CIPHER);
    if (sk_X509_num(recipients) <= 0) return failPkcs7(PKCS7_R_ERROR_ADDING_RECIPIENT);
    for (X509* cert : itemsOf<X509>(recipients)) {
        if (!addRecipient(message, cert, paddingFlags)) return false;
    }
    const BioPtr chain = qxxCrypt_PKCS7DataInit(message, nullptr, paddingFlags);
    if (!chain || !writeContent(content, chain.get(), 0)) return false;
    return (BIO_flush(chain.get()) > 0 && PKCS7_dataFinal(message, chain.get())) ||
           failPkcs7(ERR_R_PKCS7_LIB);
}

bool readDecrypted(BIO* chain, SecretBytes& content) {
    SecretBytes piece(kPieceSize);
    int count = 0;
    while ((count = BIO_read(chain, piece.data(), kPieceSize)) > 0)
        content.insert(content.end(), piece.begin(), piece.begin() + count);
    // Wrong padding ends the stream just as right padding does.
    return count == 0 && BIO_get_cipher_status(chain) > 0;
}

}  // namespace

Pkcs7Ptr qxxCrypt_PKCS7Encrypt(const STACK_OF(X509) * recipients, const EVP_CIPHER* cipher, ByteView content,
                               int flags) {
    const int paddingFlags =
        (flags & kPaddingMask) == kPaddingOaep ? kPaddingOaep | (flags & kHashIdMask) : 0;
    Pkcs7Ptr message = newMessage(NID_pkcs7_enveloped);
    if (!seal(message.get(), recipients, cipher, content, paddingFlags)) return nullptr;
    return message;
}

bool qxxCrypt_PKCS7Decrypt(PKCS7* message, const QXXCryptHandle* hKey, const X509* cert, BIO* out,
                           int pkcs7Flags) {
    if (!message || !out) return failPkcs7(PKCS7_R_INVALID_NULL_POINTER);
    if (!PKCS7_type_is_enveloped(message)) return failPkcs7(PKCS7_R_WRONG_CONTENT_TYPE);
    const BioPtr chain = qxxCrypt_PKCS7DataDecode(message, hKey, nullptr, cert);
    SecretBytes content;
    if (!chain || !readDecrypted(chain.get(), content)) return failPkcs7(PKCS7_R_DECRYPT_ERROR);
    return writeContent(content, out, pkcs7Flags);
}

Pkcs7Ptr qxxCrypt_PKCS7SignAndEnvelope(const Signer& signer, const STACK_OF(X509) * recipients,
                                       const EVP_CIPHER* cipher, ByteView content, int flags, int hashFlags) {
    if (!hashById(hashFlags)) {
        failPkcs7(ERR_R_EVP_LIB);
        return nullptr;
    }
    Pkcs7Ptr message = newMessage(NID_pkcs7_signedAndEnveloped);
    PKCS7_SIGNER_INFO* info = nullptr;
    if (prepareSignature(message.get(), signer, flags, hashFlags & kHashIdMask, info) != kOk ||
        !seal(message.get(), recipients, cipher, content, 0) ||
        qxxCrypt_PKCS7DataFinal(message.get(), signer.hKey, content) != kOk)
        return nullptr;
    return message;
}

}  // namespace vela
