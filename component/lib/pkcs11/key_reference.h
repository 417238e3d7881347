#pragma once

#include "pkcs11/object.h"
#include "toolkit/keys/token_key.h"

namespace vela {

/// What the methods of a token key find linked to it, and where they leave the code of a failure.
struct QXXP11Crypt_KeyRef : TokenKeyLink {
    QXXP11_Session* session = nullptr;
    QXXP11_Object object;
};

/// The reference of an EVP_PKEY, an RSA or an EC_KEY; NULL when it has none.
template <class Key>
QXXP11Crypt_KeyRef* referenceOf(const Key* key) {
    return static_cast<QXXP11Crypt_KeyRef*>(tokenLink(key));
}

}  // namespace vela
