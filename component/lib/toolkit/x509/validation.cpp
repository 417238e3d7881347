/*
 * Tests one certificate against text patterns and a moment in time. The two entry points unwrap
 * the handle, match the names first and look at the validity period only when those match. A
 * pattern is cut into lines, and each line is compared either with the attributes of the given
 * name or with the certificate's serial number. Malformed and differing patterns stay distinct
 * inside, but both entry points report kCertNotTrusted for either.
 */
#include "toolkit/x509/validation.h"

#include <algorithm>
#include <optional>
#include <string>

#include "support/guard.h"
#include "support/hex.h"
#include "support/text.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/oid.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/cert_time.h"
#include "toolkit/x509/name_text.h"

namespace vela {
namespace {

constexpr std::size_t kLongestLine = 1023;
constexpr int kNotHex = -1;

std::optional<SecretBytes> readHexNumber(std::string_view text) {
    return hexDecodeNumber(trim(text));
}

PatternResult matchesIf(bool holds) {
    return holds ? kPatternMatches : kPatternDiffers;
}

PatternResult matchLine(const X509* cert, const X509_NAME* name, std::string_view line, int flags) {
    const auto equals = line.find('=');
    // The limit is on the untrimmed line: 1023 characters pass, 1024 do not. A blank line between
    // two others has no '=' and so makes the pattern malformed.
    if (line.size() > kLongestLine || equals == line.npos) return kPatternMalformed;
    const std::string key{trim(line.substr(0, equals))};
    const std::string_view wanted = trim(line.substr(equals + 1));

    if (key == "SN") return qxxCrypt_MatchSerialList(cert, wanted);
    if (key == "SN!") return matchesIf(qxxCrypt_MatchSerialList(cert, wanted) != kPatternMatches);
    const OidPtr type = oidFromText(key == "E" ? "Email" : key.c_str());
    if (!type) return kPatternMalformed;
    // One attribute of the type is enough, so "OU=a" and "OU=b" can both hold for a name with two
    // OUs. The comparison is case-sensitive, and only the pattern's side is trimmed. With
    // kMatchPrefix, "CN=Ann" also holds for "Anna".
    return matchesIf(
        std::ranges::any_of(attributesOf(name, type.get()), [&](const X509_NAME_ENTRY* attribute) {
            const std::string_view value = textOf(stringBytes(X509_NAME_ENTRY_get_data(attribute)));
            return flags & kMatchPrefix ? value.starts_with(wanted) : value == wanted;
        }));
}

PatternResult matchPattern(const X509* cert, const X509_NAME* name, std::string_view pattern, int flags) {
    auto lines = split(pattern, '\n');
    // A final line break is allowed: "CN=a\n" splits into "CN=a" and an empty piece, which is
    // dropped. back() needs split to give at least one piece, even for an empty pattern.
    if (lines.back().empty()) lines.pop_back();
    for (const std::string_view line : lines) {
        const PatternResult result = matchLine(cert, name, line, flags);
        // The first line that does not match decides the result, so a malformed line after a
        // differing one goes unreported.
        if (result != kPatternMatches) return result;
    }
    return kPatternMatches;
}

}  // namespace

int QXXCrypt_ValidateCertificate(const QXXCryptHandle* hCert, const char* subjectPattern, std::int64_t time) {
    return withObject<X509>(hCert, "hCert", [&](X509* cert) {
        if (qxxCrypt_MatchSubjectPattern(cert, textOf(subjectPattern), 0) != kPatternMatches)
            return kCertNotTrusted;
        // Any negative time skips the period, not just kTimeUnchecked; 0 goes on and is replaced
        // by the current moment.
        return time < 0 ? kOk : qxxCrypt_CheckValidity(cert, time);
    });
}

int QXXCrypt_ValidateCertificateEx(const QXXCryptHandle* hCert, const char* subjectPattern,
                                   const char* issuerPattern, int flags) {
    return withObject<X509>(hCert, "hCert", [&](X509* cert) {
        if (qxxCrypt_MatchSubjectPattern(cert, textOf(subjectPattern), flags) != kPatternMatches ||
            qxxCrypt_MatchIssuerPattern(cert, textOf(issuerPattern), flags) != kPatternMatches)
            return kCertNotTrusted;
        return flags & kValidateTime ? qxxCrypt_CheckValidity(cert, kTimeNow) : kOk;
    });
}

// Both ends must be readable before either is compared. For a period from 100 to 200, 99 is not
// yet valid, 100 and 200 pass, and 201 is expired.
int qxxCrypt_CheckValidity(const X509* cert, std::int64_t time) {
    if (time == kTimeNow) time = currentMoment();
    const auto notBefore = momentOf(X509_get0_notBefore(cert));
    const auto notAfter = momentOf(X509_get0_notAfter(cert));
    if (!notBefore || !notAfter) return kMalformedData;
    if (*notBefore > time) return kCertNotYetValid;
    return *notAfter < time ? kCertExpired : kOk;
}

int requireKeyUsage(const QXXCryptHandle* hCert, int required) {
    int bits = 0;
    const int result = QXXCrypt_CertGetKeyUsage(hCert, &bits);
    // A certificate that states no key usage is not restricted by it, so kNotFound passes; other
    // errors go back to the caller.
    if (result != kOk) return result == kNotFound ? kOk : result;
    // All required bits must be present: required 3 against bits 1 leaves 1, which is refused.
    return (bits & required) == required ? kOk : kKeyUsageNotAllowed;
}

PatternResult qxxCrypt_MatchSubjectPattern(const X509* cert, std::string_view pattern, int flags) {
    return matchPattern(cert, X509_get_subject_name(cert), pattern, flags);
}

PatternResult qxxCrypt_MatchIssuerPattern(const X509* cert, std::string_view pattern, int flags) {
    return matchPattern(cert, X509_get_issuer_name(cert), pattern, flags);
}

// An item that cannot be read as hex equals nothing and does not make the list malformed, so the
// result is only ever a match or a difference.
PatternResult qxxCrypt_MatchSerialList(const X509* cert, std::string_view list) {
    const Bytes serial = contentBytes(X509_get0_serialNumber(cert));
    return matchesIf(std::ranges::any_of(split(list, ';'), [&](std::string_view item) {
        const auto bytes = readHexNumber(item);
        return bytes && std::ranges::equal(*bytes, serial);
    }));
}

int qxxCrypt_HexToBytes(const char* text, int length, std::uint8_t* buffer, int* size) {
    return guardedOr(kNotHex, [&] {
        // size is tested for NULL before it is read as the capacity.
        if (!isRange(text, length) || !size || !isRange(buffer, *size)) return kNotHex;
        const auto bytes = readHexNumber(textOf(text, length));
        // Checked before anything is written, so on this return the buffer and *size keep their
        // old values.
        if (!bytes || lengthOf(*bytes) > *size) return kNotHex;
        std::ranges::copy(*bytes, buffer);
        *size = lengthOf(*bytes);
        return kOk;
    });
}

}  // namespace vela
