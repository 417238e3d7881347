// PKCS#12 key stores as handles.
#pragma once

#include <openssl/pkcs12.h>

#include <vector>

#include "support/owned.h"
#include "toolkit/core/handle.h"
#include "toolkit/keys/key.h"
#include "toolkit/x509/certificate.h"

namespace vela {

using Pkcs12Ptr = Owned<PKCS12, PKCS12_free>;

/// What an unpacked PKCS#12 holds; made with `new`, and freed with its handle.
struct QXXCryptP12Lists {
    std::vector<KeyPtr> keys;
    std::vector<CertPtr> caCerts;
    std::vector<CertPtr> userCerts;
};

void qxxCrypt_FreeP12Lists(QXXCryptP12Lists* lists);

/// Always DER, whatever the flags. Data that is no PKCS#12 gives kNotPkcs12.
const QXXCryptASN1Method* qxxCrypt_ASN1_PKCS12Method();

template <>
struct HandleTraits<PKCS12> : HeldAs<kHandlePkcs12, qxxCrypt_ASN1_PKCS12Method> {};

}  // namespace vela
