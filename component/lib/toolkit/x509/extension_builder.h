// Extensions from value records. The record's type depends on the extension:
//
//   keyUsage, nsCertType           a QXXCryptBlob: the bytes of the bit string
//   subjectKeyIdentifier           a QXXCryptBlob
//   crlNumber                      a QXXCryptBlob: the number, big-endian
//   extendedKeyUsage               a QXXCryptBlob: two bytes of kPurpose bits, the lower first
//   subjectAltName, issuerAltName  the text of qxxCrypt_GeneralNamesFromText
//   crlDistributionPoints          the same: the names of one point
//   basicConstraints               OpenSSL's text, such as "CA:TRUE,pathlen:0"
//   authorityKeyIdentifier         a QXXCryptAuthorityKeyId
//
// A list that is NULL is made with its first extension. A failure leaves the list as it was.
#pragma once

#include <openssl/x509.h>

#include "support/owned.h"
#include "toolkit/core/blob.h"
#include "toolkit/x509/extension_list.h"

namespace vela {

using ExtensionPtr = Owned<X509_EXTENSION, X509_EXTENSION_free>;

/// A part that is NULL is left out.
struct QXXCryptAuthorityKeyId {
    const QXXCryptBlob* keyId = nullptr;
    const char* serial = nullptr;  ///< In hex.
    const char* issuer = nullptr;  ///< General names.
};

/// The result for a text that is no basicConstraints.
inline constexpr int kBadConstraints = -1;

/// Appends the extension with this name or dotted identifier, and removes the first that the list had of it.
/// kBadArgument for an unknown name, kNotSupported for an extension that is not named above, kMalformedData
/// for names that do not parse; a serial number fails as in serialFromText.
int qxxCrypt_SetExtensionFromValue(X509_EXTENSIONS*& list, const char* name, const void* value, int critical);

/// Likewise replaces extendedKeyUsage, which `name` must name, by one with one more purpose, given as a
/// dotted identifier.
int qxxCrypt_AddExtendedKeyUsageOID(X509_EXTENSIONS*& list, const char* name, const char* purpose,
                                    int critical);

/// An extension whose value is `der`; NULL on failure.
ExtensionPtr qxxCrypt_ExtensionFromDER(const ASN1_OBJECT* type, ByteView der, int critical);

/// Appends a copy; kOutOfMemory.
int appendExtension(X509_EXTENSIONS*& list, const ExtensionPtr& extension);

}  // namespace vela
