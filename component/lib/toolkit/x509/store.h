// Stores of certificates and CRLs. The self-signed certificates of a store are what its chains are trusted
// by.
#pragma once

#include <openssl/x509_vfy.h>

#include "toolkit/x509/certificate.h"
#include "toolkit/x509/crl.h"

namespace vela {

inline constexpr int kCrlIssuerNotFound = 5401;

using StorePtr = Owned<X509_STORE, X509_STORE_free>;
using StoreContextPtr = Owned<X509_STORE_CTX, X509_STORE_CTX_free>;

template <>
struct HandleTraits<X509_STORE> : HeldAs<kHandleStore> {};

/// A new store with the PEM blocks of the two texts, either of which may be NULL. A text is read up to the
/// first thing that is not such a block: kNotCertificate or kNotCrl when that comes first. A CRL is refused
/// as by QXXCrypt_AddCRLToStore.
int QXXCrypt_CreateStoreFromText(QXXCryptHandle** out, const char* certText, const char* crlText);

/// Moves the certificate into the store, which may have it already. The emptied handle is still to be freed.
int QXXCrypt_AddCertToStore(QXXCryptHandle* hStore, QXXCryptHandle* hCert);

/// Likewise for a CRL that its issuer in the store has signed; else kCrlIssuerNotFound or
/// kCrlSignatureInvalid. Of CAs of one name, the issuer is the one whose key has signed it. The store keeps
/// one CRL of each issuer, key and scope (its issuingDistributionPoint, and whether it is a delta CRL): a CRL
/// replaces the stored one only when it is newer, by the higher cRLNumber where both have one, else by the
/// later thisUpdate. One that is not newer is left out, and the call still succeeds.
int QXXCrypt_AddCRLToStore(QXXCryptHandle* hStore, QXXCryptHandle* hCRL);

/// The store's CRL that `issuer` has issued and signed and whose scope covers `cert`, in `out`: X509_V_OK.
/// Of several, the one of the latest thisUpdate; a delta CRL never serves. Else the verify error:
/// X509_V_ERR_CRL_SIGNATURE_FAILURE when CRLs name the issuer but its key has signed none of them, as when
/// another CA has its name; otherwise X509_V_ERR_UNABLE_TO_GET_CRL. Throws std::bad_alloc.
int qxxCrypt_GetCRL(X509_STORE* store, X509* issuer, X509* cert, CrlPtr& out);

/// What OpenSSL looks up issuers and verifies in. `untrusted` may be NULL. Throws std::bad_alloc.
StoreContextPtr newStoreContext(X509_STORE* store, X509* cert, STACK_OF(X509) * untrusted);

}  // namespace vela
