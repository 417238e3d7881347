// The algorithm identifiers of RSASSA-PSS and RSAES-OAEP (RFC 4055). Both use one hash for MGF1 too.
#pragma once

#include <openssl/x509.h>

#include "toolkit/keys/hash.h"

namespace vela {

/// With a salt as long as the digest. False when there is no memory.
bool setPssAlgorithm(X509_ALGOR* algorithm, const HashAlgorithm& hash);

/// With an empty label. False when there is no memory.
bool setOaepAlgorithm(X509_ALGOR* algorithm, const HashAlgorithm& hash);

/// The hash that an OAEP identifier names; NULL when it is malformed, or neither SHA-1 nor SHA-2.
const HashAlgorithm* oaepHashOf(const X509_ALGOR* algorithm);

}  // namespace vela
