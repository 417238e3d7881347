// OpenSSL's method for an RSA key on a token. Each is made at its first use, or throws std::bad_alloc.
#pragma once

#include <openssl/rsa.h>

namespace vela {

/// All four operations run on the token. A padding for which it has no mechanism is refused.
const RSA_METHOD* qxxP11Crypt_RSAMethod();

/// The same, but it refuses the two public operations.
const RSA_METHOD* qxxP11Crypt_RSAMethod2();

}  // namespace vela
