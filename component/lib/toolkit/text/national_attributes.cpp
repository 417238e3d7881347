/*
 * Reads attributes of the national PKI from the subject directory attributes of a certificate
 * given as text. The string readers differ just in the attribute identifier that they hand to
 * readString. The certificate type is read the same way and then looked up in kCertTypes to give a
 * number.
 */
#include "toolkit/text/national_attributes.h"

#include <algorithm>
#include <string_view>

#include "toolkit/text/from_text.h"
#include "toolkit/x509/cert_extensions.h"

namespace vela {
namespace {

constexpr char kCertTypeAttribute[] = "2.16.886.1.100.2.1";
constexpr char kCardHolderRankAttribute[] = "2.16.886.1.100.2.2";
constexpr char kTailOfCitizenIdAttribute[] = "2.16.886.1.100.2.51";
constexpr char kOrganizationIdAttribute[] = "2.16.886.1.100.2.101";
constexpr char kEntityOidAttribute[] = "2.16.886.1.100.2.102";

// Tells a type that could not be read from kCertTypeUnknown, which stands for one that was read
// but is not in the table.
constexpr int kNoCertType = -1;

struct CertType {
    std::string_view oid;
    int code;
};

// The codes run from 101 to 118 in table order, but the identifiers are not sorted, so the search
// must be linear. Callers receive these codes, so existing pairs must keep their numbers.
constexpr CertType kCertTypes[] = {
    {"2.16.886.1.100.3.1.1", 101},     {"2.16.886.1.100.3.2.1.1", 102},   {"2.16.886.1.100.3.2.1.2", 103},
    {"2.16.886.1.100.3.2.11", 104},    {"2.16.886.1.100.3.2.2.1.1", 105}, {"2.16.886.1.100.3.2.2.2.1", 106},
    {"2.16.886.1.100.3.2.2.2.2", 107}, {"2.16.886.1.100.3.2.3.1", 108},   {"2.16.886.1.100.3.2.3.3.1", 109},
    {"2.16.886.1.100.3.3.1", 110},     {"2.16.886.1.100.3.1.7", 111},     {"2.16.886.1.100.3.2.21", 112},
    {"2.16.886.1.100.3.2.3.4", 113},   {"2.16.886.1.100.3.2.49", 114},    {"2.16.886.1.100.3.1.9", 115},
    {"2.16.886.1.100.3.2.2.1.3", 116}, {"2.16.886.1.100.3.2.3.3.2", 117}, {"2.16.886.1.100.3.2.2.3", 118},
};

// The value stays in an OwnedBlob until the read has succeeded; then its text passes to the
// caller, who must free it.
int readString(const char* certText, const char* attribute, char** out) {
    if (!out) return kBadArgument;
    OwnedBlob value;
    QX_TRY(readFromText(kHandleCertificate, certText, QXXCrypt_CertGetSubjectDirectoryAttrs, attribute, 0,
                        &value));
    *out = value.releaseText();
    return kOk;
}

}  // namespace

int velaCertGetTailOfCitizenID(const char* certText, int /*reserved*/, char** out) {
    return readString(certText, kTailOfCitizenIdAttribute, out);
}

int velaCertGetOrganizationID(const char* certText, int /*reserved*/, char** out) {
    return readString(certText, kOrganizationIdAttribute, out);
}

int velaCertGetCardHolderRank(const char* certText, int /*reserved*/, char** out) {
    return readString(certText, kCardHolderRankAttribute, out);
}

int velaCertGetCertTypeOID(const char* certText, int /*reserved*/, char** out) {
    return readString(certText, kCertTypeAttribute, out);
}

int velaCertGetEntityOID(const char* certText, int /*reserved*/, char** out) {
    return readString(certText, kEntityOidAttribute, out);
}

int velaCertGetCertType(const char* certText, int /*reserved*/, int* type) {
    // The result is set to -1 before any work, so every later failure leaves that value behind.
    if (!type) return kBadArgument;
    *type = kNoCertType;
    // Frees the identifier on return, as the caller gets only its code.
    Block<char> oid;
    QX_TRY(readString(certText, kCertTypeAttribute, outPtr(oid)));
    // Whole identifiers are compared, not prefixes: 2.16.886.1.100.3.2.1.1 gives 102 and
    // 2.16.886.1.100.3.2.11 gives 104.
    const auto* known = std::ranges::find(kCertTypes, textOf(oid.get()), &CertType::oid);
    *type = known == std::end(kCertTypes) ? kCertTypeUnknown : known->code;
    return kOk;
}

void velaCertFreeString(char* text) {
    qxxCrypt_free(text);
}

}  // namespace vela
