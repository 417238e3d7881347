// OpenSSL ciphers whose secret key is on a token.
#pragma once

#include <openssl/evp.h>

#include "pkcs11/object.h"

namespace vela {

/// The application data of a context with one of these ciphers. It is made with `new` and set before the
/// context is initialised; the context then deletes it. The session must outlive it.
struct TokenCipherKey {
    QXXP11_Session* session = nullptr;
    QXXP11_Object object;
};

/// DES or triple DES, in ECB or CBC mode, or RC4, by OpenSSL's NID; NULL for any other.
const EVP_CIPHER* qxxP11Crypt_TokenCiphers(int nid);

/// Ends the session's operation, which OpenSSL's own final step does not: 1, or 0 on failure.
int qxxP11Crypt_CipherFinal(EVP_CIPHER_CTX* context);

}  // namespace vela
