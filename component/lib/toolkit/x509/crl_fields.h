// The fields of a CRL; its entries are in crl_entries.h.
#pragma once

#include "toolkit/x509/attr_list.h"
#include "toolkit/x509/cert_time.h"
#include "toolkit/x509/crl.h"

namespace vela {

/// The text of qxxCrypt_NameToText.
int QXXCrypt_CRLGetIssuer(const QXXCryptHandle* hCRL, int reserved, char** out);

/// The text of qxxCrypt_ASN1TimeToText, into a buffer of kTimeTextSize bytes; kMalformedData when the CRL
/// has no such time.
int QXXCrypt_CRLGetLastUpdate(const QXXCryptHandle* hCRL, char* out, int reserved);
int QXXCrypt_CRLGetNextUpdate(const QXXCryptHandle* hCRL, char* out, int reserved);

/// As QXXCrypt_CertGetExtension, but of several, the first.
int QXXCrypt_CRLGetExtension(const QXXCryptHandle* hCRL, const char* name, int reserved,
                             QXXCryptAttrList* list, int* critical);

}  // namespace vela
