// One extension of a certificate or a CRL, taken apart.
//
//   subjectKeyIdentifier, keyUsage, nsCertType, crlNumber   a single value: the content bytes
//   extendedKeyUsage               a single value: an int of kPurpose bits
//   subjectAltName, issuerAltName  general names: "DNS", "Email", "URI", "IP Address", "DirName" and so on
//   basicConstraints               "CA" (an int), "PATHLEN"
//   authorityKeyIdentifier         "keyid", "issuer" (general names), "serial"
//   certificatePolicies            a list for each policy: "CPS", "UserNotice" (a list)
//   crlDistributionPoints          for each point: "fullname", "reasons", "CRLIssuer", "RelativeName"
//   authorityInfoAccess            a list for each access method: its one general name
//
// An int is four bytes, the lowest first.
#pragma once

#include <openssl/x509.h>

#include "toolkit/x509/attr_list.h"

namespace vela {

inline constexpr int kPurposeServerAuth = 0x01;
inline constexpr int kPurposeClientAuth = 0x02;
inline constexpr int kPurposeEmailProtection = 0x04;
inline constexpr int kPurposeCodeSigning = 0x08;
inline constexpr int kPurposeMsSgc = 0x10;
inline constexpr int kPurposeNsSgc = 0x20;

// These can be set, but are not read back.
inline constexpr int kPurposeSmartCardLogon = 0x40;
inline constexpr int kPurposeTimeStamping = 0x80;
inline constexpr int kPurposeMsCodeInd = 0x100;
inline constexpr int kPurposeMsCodeCom = 0x200;
inline constexpr int kPurposeMsCtlSign = 0x400;
inline constexpr int kPurposeMsEfs = 0x800;
inline constexpr int kPurposeDeltaCrl = 0x1000;
inline constexpr int kPurposeCrlReason = 0x2000;
inline constexpr int kPurposeInvalidityDate = 0x4000;
inline constexpr int kPurposeSxnet = 0x8000;

struct Purpose {
    int bit;
    int nid;
    bool isReadBack;
};

/// What each bit stands for, in the order in which the purposes are written.
inline constexpr Purpose kPurposes[] = {
    {kPurposeServerAuth, NID_server_auth, true},
    {kPurposeClientAuth, NID_client_auth, true},
    {kPurposeEmailProtection, NID_email_protect, true},
    {kPurposeCodeSigning, NID_code_sign, true},
    {kPurposeTimeStamping, NID_time_stamp, false},
    {kPurposeMsCodeInd, NID_ms_code_ind, false},
    {kPurposeMsCodeCom, NID_ms_code_com, false},
    {kPurposeMsCtlSign, NID_ms_ctl_sign, false},
    {kPurposeMsSgc, NID_ms_sgc, true},
    {kPurposeMsEfs, NID_ms_efs, false},
    {kPurposeNsSgc, NID_ns_sgc, true},
    {kPurposeDeltaCrl, NID_delta_crl, false},
    {kPurposeCrlReason, NID_crl_reason, false},
    {kPurposeInvalidityDate, NID_invalidity_date, false},
    {kPurposeSxnet, NID_sxnet, false},
    {kPurposeSmartCardLogon, NID_ms_smartcard_login, false},
};

/// Lends the first extension of the type; NULL when there is none. The list may be NULL.
X509_EXTENSION* firstExtension(const X509_EXTENSIONS* list, const ASN1_OBJECT* type);

/// kCallFailed for a type that OpenSSL does not know or a list that must not be empty, kMalformedData for a
/// value that does not decode, kNotSupported for a type that is not named above. `critical` may be NULL.
int readExtension(X509_EXTENSION* extension, Attr& out, int* critical);

/// The same into a list for qxxCrypt_FreeAttrList.
int qxxCrypt_ExtensionToText(X509_EXTENSION* extension, QXXCryptAttrList* list, int* critical);

/// The undecoded value. kCallFailed for NULL and for OCSP's CrlID and acceptableResponses.
int qxxCrypt_ExtensionValue(X509_EXTENSION* extension, QXXCryptBlob* out, int* critical);

/// How the extension readers fill a blob: kBufferTooSmall does not tell the length.
int qxxCrypt_SetBlob(QXXCryptBlob& blob, ByteView bytes);

}  // namespace vela
