// Private and public keys as handles.
#pragma once

#include <openssl/evp.h>

#include "support/owned.h"
#include "toolkit/core/handle.h"

namespace vela {

using KeyPtr = Owned<EVP_PKEY, EVP_PKEY_free>;

/// Moves the key into a new handle; on failure it is freed.
int wrapPrivateKey(KeyPtr key, QXXCryptHandle** out);
int wrapPublicKey(KeyPtr key, QXXCryptHandle** out);

/// Checks a key argument, which may be on a token, and lends its key.
int unwrapKey(const QXXCryptHandle* handle, const char* name, QXXCryptHandleType type, EVP_PKEY*& key,
              CallSite site = {});

const QXXCryptASN1Method* qxxCrypt_ASN1_PrivateKeyMethod();
const QXXCryptASN1Method* qxxCrypt_ASN1_PublicKeyMethod();

// The operations that the tables of token keys share.

/// As text without a password, bare base64. With one, PEM in the type's own form, as "RSA PRIVATE KEY" or
/// "EC PRIVATE KEY", encrypted with DES-EDE3-CBC under a DEK-Info header unless the password is empty; a type
/// without such a form is written as PKCS#8, and then encrypted as "ENCRYPTED PRIVATE KEY".
int qxxCrypt_ASN1_EncodePrivateKey(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags,
                                   const void* password);

/// PKCS#8 or the traditional form, as DER, bare base64 or whatever PEM the encoder writes without a password.
/// Text with a password that is not empty may be any PEM private key, and gives kWrongPassword when it is
/// encrypted and does not open. Anything else that is no key: kUnusableKey.
int qxxCrypt_ASN1_DecodePrivateKey(QXXCryptHandle** out, const void* data, int length, int flags,
                                   const void* password);

int qxxCrypt_ASN1_EncodePublicKey(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags,
                                  const void* extra);

/// A SubjectPublicKeyInfo or a bare RSAPublicKey; else kUnusableKey.
int qxxCrypt_ASN1_DecodePublicKey(QXXCryptHandle** out, const void* data, int length, int flags,
                                  const void* extra);

/// OpenSSL's password callback: copies as much of `password` as fits and returns the count; -1 for NULL.
int qxxCrypt_PEMPasswordCallback(char* buffer, int size, int rwflag, void* password);

}  // namespace vela
