// Certificate requests (PKCS#10) as handles.
#pragma once

#include <openssl/x509.h>

#include "support/owned.h"
#include "toolkit/core/handle.h"

namespace vela {

using RequestPtr = Owned<X509_REQ, X509_REQ_free>;

/// The armour value that asks for the label "NEW CERTIFICATE REQUEST".
inline constexpr int kArmourNewRequest = 2;

/// Data that is no request gives kNotCertRequest.
const QXXCryptASN1Method* qxxCrypt_ASN1_CertRequestMethod();

template <>
struct HandleTraits<X509_REQ> : HeldAs<kHandleCertRequest, qxxCrypt_ASN1_CertRequestMethod> {};

/// The two halves of a signature that is made elsewhere. The first names the algorithm that suits the hash
/// and the request's own key, and gives the digest to be signed. Both fail with kSigningFailed.
int qxxCrypt_ASN1_CertRequestGetHash(QXXCryptHandle* handle, int hashId, QXXCryptBlob* out);
int qxxCrypt_ASN1_CertRequestSetSignature(QXXCryptHandle* handle, int reserved, const void* signature,
                                          int length);

}  // namespace vela
