// Envelopes in the older form of PKCS#7 (RFC 2315), for RSA recipients. New envelopes are CMS: envelope.h.
//
// The reason of a failure is in OpenSSL's error queue. The functions throw std::bad_alloc.
#pragma once

#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/pkcs7_signer.h"

namespace vela {

/// Enveloped data for at least one recipient; NULL on failure. The flags may ask for OAEP and name its hash.
Pkcs7Ptr qxxCrypt_PKCS7Encrypt(const STACK_OF(X509) * recipients, const EVP_CIPHER* cipher, ByteView content,
                               int flags);

/// Opens enveloped data as the recipient `cert`, through the key's operations. Nothing is written unless all
/// of it decrypts. PKCS7_TEXT in the flags keeps only the body of a text/plain entity.
bool qxxCrypt_PKCS7Decrypt(PKCS7* message, const QXXCryptHandle* hKey, const X509* cert, BIO* out,
                           int pkcs7Flags);

/// Signed-and-enveloped data; NULL on failure. The flags are those of QXXCrypt_Sign, but the content is never
/// detached, and there is no PSS.
Pkcs7Ptr qxxCrypt_PKCS7SignAndEnvelope(const Signer& signer, const STACK_OF(X509) * recipients,
                                       const EVP_CIPHER* cipher, ByteView content, int flags, int hashFlags);

}  // namespace vela
