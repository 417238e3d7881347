// The fields of a certificate, as CryptoAPI reads them. The caller frees a UTF-16 text with qxxCAPI_free.
#pragma once

#include "qxcapi/handle.h"
#include "toolkit/core/subject_flags.h"

namespace vela {

/// The name in its encoded order, one relative name a line, with CR LF between the lines and no quotes.
/// kCallFailed when CryptoAPI cannot read it; an empty text only for a name without attributes.
int QXXCAPI_CertGetIssuer(const QXXCAPIHandle* hCert, int reserved, wchar_t** out);
int QXXCAPI_CertGetSubject(const QXXCAPIHandle* hCert, int reserved, wchar_t** out);

/// One attribute of the subject: kBadArgument when the flags name none, kCallFailed when it is absent.
int QXXCAPI_CertGetSubjectCNU(const QXXCAPIHandle* hCert, unsigned flags, wchar_t** out);

/// The time as "YYYYMMDDhhmmss+hhmm", into a buffer of at least 20 bytes. It is UTC, or with `local`, the
/// standard time of the system's zone, whatever the season.
int QXXCAPI_CertGetNotBefore(const QXXCAPIHandle* hCert, int local, char* out);
int QXXCAPI_CertGetNotAfter(const QXXCAPIHandle* hCert, int local, char* out);

/// The bytes as encoded, most significant first. kBufferTooSmall does not report the needed length.
int QXXCAPI_CertGetSerialNumber(const QXXCAPIHandle* hCert, int reserved, QXXCryptBlob* out);

/// "V1", "V2" or "V3", or an empty text for any other version, into a buffer of at least 3 bytes.
int QXXCAPI_CertGetVersion(const QXXCAPIHandle* hCert, int reserved, char* out);

// The same for a certificate given as PEM or bare base64. They also fail as QXXCAPI_DecodeObject does.

int QXXCAPI_CertTextGetIssuer(const char* text, int flags, wchar_t** out);
int QXXCAPI_CertTextGetSubject(const char* text, int flags, wchar_t** out);
int QXXCAPI_CertTextGetSubjectCNU(const char* text, unsigned flags, wchar_t** out);
int QXXCAPI_CertTextGetNotBefore(const char* text, int local, char* out);
int QXXCAPI_CertTextGetNotAfter(const char* text, int local, char* out);

}  // namespace vela
