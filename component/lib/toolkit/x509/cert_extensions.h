// The extensions of a certificate. One is named by its short name, long name or dotted identifier; a name
// that is none of these gives kBadArgument, and an extension that the certificate lacks kNotFound.
#pragma once

#include "toolkit/x509/certificate.h"
#include "toolkit/x509/extension_list.h"

namespace vela {

/// The size of the zero-filled field in which a directory attribute's identifier is returned.
inline constexpr int kOidFieldSize = 128;

/// The extension as readExtension gives it; of several, the last. The list is for qxxCrypt_FreeAttrList.
int QXXCrypt_CertGetExtension(const QXXCryptHandle* hCert, const char* name, int reserved,
                              QXXCryptAttrList* list, int* critical);
int readCertExtension(const X509* cert, const char* name, Attr& out, int* critical);

/// The content of the first such extension whose value is a UTF8String.
int QXXCrypt_CertGetUnknownExtension(const QXXCryptHandle* hCert, const char* name, int reserved,
                                     QXXCryptBlob* out);

/// The first value of one attribute of subjectDirectoryAttributes: a UTF8String or PrintableString as its
/// bytes, an identifier as dotted text in a field of kOidFieldSize, anything else as the whole extension
/// value. kNotFound without the attribute; kCallFailed when its name or the extension cannot be read.
int QXXCrypt_CertGetSubjectDirectoryAttrs(const QXXCryptHandle* hCert, const char* attribute, int reserved,
                                          QXXCryptBlob* out);

}  // namespace vela
