// OpenSSL's method for a private EC key on a token. It is made at its first use, or throws std::bad_alloc.
#pragma once

#include <openssl/ec.h>

namespace vela {

/// ECDSA signing and ECDH run on the token; the rest is OpenSSL's own.
const EC_KEY_METHOD* qxxP11Crypt_ECDSAMethod();

/// OpenSSL has one method for both.
inline constexpr auto qxxP11Crypt_ECDHMethod = qxxP11Crypt_ECDSAMethod;

}  // namespace vela
