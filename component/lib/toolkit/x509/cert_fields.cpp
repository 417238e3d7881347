/*
 * Reads single fields of a certificate and hands them out as text, bytes, bits or a new handle.
 * Each public function gives readCert a lambda, which runs only when `out` is not NULL, so the
 * lambdas write to it without a check of their own. Most of the conversion is left to shared
 * helpers; what is decided here is which attribute, bits or error a caller gets.
 */
#include "toolkit/x509/cert_fields.h"

#include <openssl/x509v3.h>

#include <algorithm>

#include "support/guard.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/der.h"
#include "toolkit/core/memory.h"
#include "toolkit/core/oid.h"
#include "toolkit/keys/hash.h"
#include "toolkit/keys/key.h"
#include "toolkit/x509/name_text.h"

namespace vela {
namespace {

struct SubjectChoice {
    int flag;
    int nid;
};

// The order decides when several flags are set: kSubjectCommonName with kSubjectCountry gives the
// common name.
constexpr SubjectChoice kSubjectChoices[] = {
    {kSubjectCommonName, NID_commonName},         {kSubjectEmail, NID_pkcs9_emailAddress},
    {kSubjectOrganization, NID_organizationName}, {kSubjectUnit, NID_organizationalUnitName},
    {kSubjectCountry, NID_countryName},
};

// Indexed by the encoded version, which counts from 0, so 2 is "V3". Each row includes its
// terminating zero.
constexpr char kVersionTexts[][kVersionTextSize] = {"V1", "V2", "V3"};

/// What X509_get_ext_d2i reports in place of the critical flag when there is no such extension.
constexpr int kExtensionAbsent = -1;

std::string chosenAttribute(const X509_NAME* name, int flags) {
    for (const SubjectChoice& choice : kSubjectChoices) {
        if (!(flags & choice.flag)) continue;
        // The first flag that matches settles the answer. With no attribute of that type the text
        // is empty, and later flags are not tried.
        const auto attributes = attributesOf(name, OBJ_nid2obj(choice.nid));
        return attributes.empty() ? std::string{} : attributeValue(attributes.front());
    }
    return {};
}

}  // namespace

int QXXCrypt_CertGetSubject(const QXXCryptHandle* hCert, int flags, char** out) {
    return readCert(hCert, out, [&](const X509* cert) {
        const X509_NAME* subject = X509_get_subject_name(cert);
        if (flags == 0) return qxxCrypt_NameToText(subject, 0, out);
        // Only a request for one attribute fails on an empty subject; a request for the whole name
        // has already returned above.
        if (X509_NAME_entry_count(subject) == 0) return kCallFailed;
        return writeTextSpellingNul(out, chosenAttribute(subject, flags));
    });
}

int QXXCrypt_CertGetIssuer(const QXXCryptHandle* hCert, int /*reserved*/, char** out) {
    return readCert(hCert, out, [&](const X509* cert) {
        return qxxCrypt_NameToText(X509_get_issuer_name(cert), 0, out);
    });
}

int QXXCrypt_CertGetNotBefore(const QXXCryptHandle* hCert, int /*reserved*/, char* out) {
    return readCert(hCert, out, [&](const X509* cert) {
        return qxxCrypt_ASN1TimeToText(X509_get0_notBefore(cert), 0, out);
    });
}

int QXXCrypt_CertGetNotAfter(const QXXCryptHandle* hCert, int /*reserved*/, char* out) {
    return readCert(hCert, out, [&](const X509* cert) {
        return qxxCrypt_ASN1TimeToText(X509_get0_notAfter(cert), 0, out);
    });
}

int QXXCrypt_CertGetSerialNumber(const QXXCryptHandle* hCert, int /*reserved*/, QXXCryptBlob* out) {
    return readCert(hCert, out, [&](const X509* cert) {
        return writeBlob(*out, contentBytes(X509_get0_serialNumber(cert)), Shortfall::kKeepLength);
    });
}

int QXXCrypt_CertGetKeyUsage(const QXXCryptHandle* hCert, int* bits) {
    return readCert(hCert, bits, [&](const X509* cert) { return qxxCrypt_GetKeyUsageBits(cert, bits); });
}

int qxxCrypt_GetKeyUsageBits(const X509* cert, int* bits) {
    *bits = 0;
    int critical = 0;
    // NULL has several causes, which `critical` tells apart: -1 for no extension, -2 for more than
    // one, and 0 or 1 for one that did not decode.
    const Owned<ASN1_BIT_STRING, ASN1_BIT_STRING_free> usage{
        static_cast<ASN1_BIT_STRING*>(X509_get_ext_d2i(cert, NID_key_usage, &critical, nullptr))};
    // Callers take kNotFound to allow every use, which a damaged extension must not earn.
    if (!usage) return critical == kExtensionAbsent ? kNotFound : kMalformedData;
    const ByteView bytes = stringBytes(usage.get());
    // The first byte gives the low eight bits and the second the next eight: 0x06 is
    // KU_KEY_CERT_SIGN with KU_CRL_SIGN, and a second byte of 0x80 becomes 0x8000,
    // KU_DECIPHER_ONLY. An empty bit string leaves 0 with kOk.
    if (!bytes.empty()) *bits = bytes[0];
    if (bytes.size() > 1) *bits |= bytes[1] << 8;
    return kOk;
}

int QXXCrypt_CertGetVersion(const QXXCryptHandle* hCert, int /*reserved*/, char* out) {
    return readCert(hCert, out, [&](const X509* cert) {
        const long version = X509_get_version(cert);
        *out = '\0';
        // A version outside the table, such as 3, leaves the empty text set above and still
        // returns kOk.
        if (version >= 0 && version < std::ssize(kVersionTexts))
            std::ranges::copy(kVersionTexts[version], out);
        return kOk;
    });
}

int QXXCrypt_CertGetSignatureAlgorithm(const QXXCryptHandle* hCert, int /*reserved*/, char** out) {
    return readCert(hCert, out, [&](const X509* cert) {
        *out = nullptr;
        const ASN1_OBJECT* algorithm = X509_get0_tbs_sigalg(cert)->algorithm;
        // An identifier that OpenSSL does not know fails here, with `*out` already NULL.
        return OBJ_obj2nid(algorithm) == NID_undef ? kCallFailed : writeText(out, oidShortName(algorithm));
    });
}

int QXXCrypt_CertGetDigest(const QXXCryptHandle* hCert, int flags, QXXCryptBlob* out) {
    return readCert(hCert, out, [&](const X509* cert) {
        const HashAlgorithm* hash = hashById(flags);
        if (!hash) return kBadArgument;
        Bytes der;
        // Encodes the whole certificate, its signature included, not just the signed part.
        QX_TRY(encodeDer(cert, i2d_X509, der));
        Bytes digest;
        QX_TRY(hashBytes(*hash, der, digest));
        return writeBlob(*out, digest);
    });
}

int QXXCrypt_CertGetPublicKey(const QXXCryptHandle* hCert, QXXCryptHandle** out) {
    return readCert(hCert, out, [&](X509* cert) { return wrapPublicKeyOf(cert, out); });
}

}  // namespace vela
