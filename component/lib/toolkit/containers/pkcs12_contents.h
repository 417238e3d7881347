// Opening a PKCS#12, and taking its keys and certificates out.
#pragma once

#include "toolkit/containers/pkcs12.h"
#include "toolkit/core/handle.h"

namespace vela {

inline constexpr int kP12SafesUnreadable = 5091;
inline constexpr int kP12BagsUnreadable = 5092;
inline constexpr int kP12BadBag = 5093;
inline constexpr int kP12NoSuchKey = 5094;
inline constexpr int kP12NoSuchCertificate = 5095;
inline constexpr int kP12NotUnpacked = 5100;

/// Checks the MAC (kWrongPassword) and sorts the contents into the handle's lists, which a failure leaves as
/// they were. NULL and the empty password are the same.
int QXXCrypt_P12Unpack(QXXCryptHandle* hP12, const char* password, int reserved);

/// Appends the keys and certificates of the bags, nested ones too; kP12BadBag when one does not open.
/// A certificate with a localKeyID is a user's, and any other a CA's.
int qxxCrypt_P12ParseBags(const STACK_OF(PKCS12_SAFEBAG) * bags, const char* password, int passwordLength,
                          QXXCryptP12Lists& lists);

// The getters give kP12NotUnpacked before an unpack, and kIndexOutOfRange past the end of their list. A
// negative index gives kP12NoSuchKey or kP12NoSuchCertificate. A new handle outlives the PKCS#12.

int QXXCrypt_P12GetPrivateKeyCount(const QXXCryptHandle* hP12, int reserved, int* count);
int QXXCrypt_P12GetCACertificateCount(const QXXCryptHandle* hP12, int reserved, int* count);
int QXXCrypt_P12GetUserCertificateCount(const QXXCryptHandle* hP12, int reserved, int* count);

int QXXCrypt_P12GetPrivateKey(const QXXCryptHandle* hP12, int index, int reserved, QXXCryptHandle** out);
int QXXCrypt_P12GetCACertificate(const QXXCryptHandle* hP12, int index, int reserved, QXXCryptHandle** out);
int QXXCrypt_P12GetUserCertificate(const QXXCryptHandle* hP12, int index, int reserved, QXXCryptHandle** out);

}  // namespace vela
