// The entries of a CRL. Serial numbers and dates are the texts of field_values.h; a date is read into a
// buffer of kTimeTextSize bytes.
//
// A reason is given as its result code, kCertRevoked plus 0 to 6 or 8, or as a bare reason number; 0 means
// none. It is read back as that result code: kCertRevoked for none, kCallFailed for one that has no code.
#pragma once

#include "toolkit/x509/cert_time.h"
#include "toolkit/x509/crl.h"

namespace vela {

/// Append an entry. One with a reason makes the CRL one of version 2.
int QXXCrypt_CRLAddRevoked(QXXCryptHandle* hCRL, const char* serial, const char* date, int reason);
int QXXCrypt_CRLAddCertRevoked(QXXCryptHandle* hCRL, const QXXCryptHandle* hCert, const char* date,
                               int reason);

/// Sorts the entries by serial number, which makes the look-ups fast until one is added.
int QXXCrypt_CRLSortRevoked(QXXCryptHandle* hCRL);

/// A serial number that is not listed is no failure: the date is empty and the reason 0.
int QXXCrypt_CRLGetRevoked(const QXXCryptHandle* hCRL, const char* serial, char* date, int* reason);
int QXXCrypt_CRLGetCertRevoked(const QXXCryptHandle* hCRL, const QXXCryptHandle* hCert, char* date,
                               int* reason);

int QXXCrypt_CRLGetRevokedCount(const QXXCryptHandle* hCRL, int* count);

/// The serial number is big-endian, without a sign byte. kCallFailed when there is no entry at the index. No
/// failure writes the date or the reason; kBufferTooSmall gives the serial number's length in the blob.
int QXXCrypt_CRLGetRevokedInfo(const QXXCryptHandle* hCRL, int index, QXXCryptBlob* serial, char* date,
                               int* reason);

}  // namespace vela
