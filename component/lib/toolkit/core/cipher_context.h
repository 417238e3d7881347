#pragma once

#include <openssl/evp.h>

#include "support/bytes.h"
#include "support/owned.h"

namespace vela {

/// What a symmetric-key handle owns; made with `new`. It is declared on this floor because such a handle has
/// no method table, so that QXXCrypt_FreeHandle itself must free it.
struct QXXCryptCipherContext {
    Owned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context;
    const EVP_CIPHER* cipher = nullptr;
    SecretBytes key;
    SecretBytes iv;
    std::size_t partialBlock = 0;  ///< The bytes of the message so far that fill no block.
};

}  // namespace vela
