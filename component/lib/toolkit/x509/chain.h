// Finding a certificate's issuers in a store, by their names and key identifiers. Nothing is verified here.
#pragma once

#include "toolkit/x509/cert_list.h"
#include "toolkit/x509/store.h"

namespace vela {

/// The flag of qxxCrypt_BuildChain that asks for a chain only if it ends at a self-signed certificate.
inline constexpr int kCompleteChainOnly = 0x200;

/// The issuer as a new handle; kIssuerNotFound when the store has none.
int QXXCrypt_GetCertIssuer(const QXXCryptHandle* hSubject, const QXXCryptHandle* hStore,
                           QXXCryptHandle** out);

/// The certificate and then its issuers, each once, as far as the store has them, in a list for freeCertList.
/// A chain that kCompleteChainOnly rules out is no failure: `*chain` is NULL. `count` may be NULL.
int qxxCrypt_BuildChain(X509_STORE* store, X509* cert, int flags, STACK_OF(X509) * *chain, int* count);

}  // namespace vela
