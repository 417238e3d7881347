/*
 * Checks certificate validation from its parts up to its order of steps: subject patterns, the
 * validity period, and the hex conversion that explains how serial numbers compare. Certificates
 * are issued afresh for the tests that need them, so the expected codes rest on the names, serial
 * and dates given there and on the defaults of issue.
 */
#include "toolkit/x509/validation.h"

#include <gtest/gtest.h>

#include "toolkit/helpers.h"
#include "toolkit/x509/authority.h"

namespace vela {
namespace {

using test::issue;

TEST(Validation, Patterns) {
    const test::Party party =
        issue({.subject = "C=TW/O=Org/OU=a/OU=b=c/CN=Name/emailAddress=box-1", .serial = 0x8A1B});
    // Every line of a pattern must hold, and a line splits at its first "=", so "OU=b=c" finds the
    // second OU. SN takes a list parted by ";" and compares whole bytes. The serial 0x8A1B has its
    // top bit set, so DER stores 00 8A 1B: "08a1B" has five digits, is padded to those three bytes
    // and matches, while "8A1B" gives two bytes and differs. The last two cases set the length
    // limit: 7 + 1016 = 1023 characters pass, 1024 do not.
    const struct {
        std::string pattern;
        PatternResult result;
        int flags = 0;
    } cases[] = {
        {"", kPatternMatches},
        {"CN=Name\nO=Org", kPatternMatches},
        {" CN = Name \r\n2.5.4.10=Org\r\n", kPatternMatches},
        {"E=box-1\nEmail=box-1\nemailAddress=box-1", kPatternMatches},
        {"OU=b=c", kPatternMatches},
        {"CN=Name\nO=Other", kPatternDiffers},
        {"CN=name", kPatternDiffers},
        {"CN=Org", kPatternDiffers},
        {"L=", kPatternDiffers},
        {"CN=Nam", kPatternDiffers},
        {"CN=Nam", kPatternMatches, kMatchPrefix},
        {"CN=Names", kPatternDiffers, kMatchPrefix},
        {"SN=0a;zz; 08a1B ", kPatternMatches},
        {"SN=8A1B", kPatternDiffers},
        {"SN=", kPatternDiffers},
        {"SN!=008A1B", kPatternDiffers},
        {"SN!=1B", kPatternMatches},
        {"XYZ=1", kPatternMalformed},
        {" =Name", kPatternMalformed},
        {"CN", kPatternMalformed},
        {"CN=Name\n\nO=Org", kPatternMalformed},
        {"CN=Name" + std::string(1016, ' '), kPatternMatches},
        {"CN=Name" + std::string(1017, ' '), kPatternMalformed},
    };
    for (const auto& [pattern, result, flags] : cases)
        EXPECT_EQ(qxxCrypt_MatchSubjectPattern(party.cert.get(), pattern, flags), result) << pattern;
}

TEST(Validation, PeriodIncludesItsEndsAndOutlasts2038) {
    constexpr std::int64_t kStartOf2020 = 1577836800;
    // This is above 2147483647, the largest 32-bit signed time, so a narrowed time would fail
    // here.
    constexpr std::int64_t kEndOf2099 = 4102444799;
    const HandlePtr cert = issue({}).handle();
    const auto validate = [&](std::int64_t time) {
        return QXXCrypt_ValidateCertificate(cert.get(), nullptr, time);
    };
    EXPECT_EQ(validate(kStartOf2020 - 1), kCertNotYetValid);
    EXPECT_EQ(validate(kStartOf2020), kOk);
    EXPECT_EQ(validate(kTimeNow), kOk);
    EXPECT_EQ(validate(kEndOf2099), kOk);
    EXPECT_EQ(validate(kEndOf2099 + 1), kCertExpired);
}

TEST(Validation, UnreadableTimeFails) {
    // The first date has 13 as its month, the second is no date at all. Either gives an error of
    // its own, not a verdict of expired or not yet valid.
    for (const test::CertOrder& order :
         {test::CertOrder{.notBefore = "201301000000Z"}, {.notAfter = "never"}})
        EXPECT_EQ(QXXCrypt_ValidateCertificate(issue(order).handle().get(), nullptr, kTimeNow),
                  kMalformedData);
}

TEST(Validation, PatternsComeBeforeTheOptionalTimeCheck) {
    const test::Party root = issue({.subject = "CN=Root"});
    const HandlePtr expired = issue({.issuer = &root, .notAfter = "210101000000Z"}).handle();
    EXPECT_EQ(QXXCrypt_ValidateCertificate(expired.get(), "CN=Test", kTimeUnchecked), kOk);
    EXPECT_EQ(QXXCrypt_ValidateCertificate(expired.get(), "CN=Test", kTimeNow), kCertExpired);
    // Both the pattern and the date are bad here, and the pattern's code wins, which shows the
    // order of the checks.
    EXPECT_EQ(QXXCrypt_ValidateCertificate(expired.get(), "nonsense", kTimeNow), kCertNotTrusted);

    // This variant takes a subject pattern, an issuer pattern and flags. It looks at the time only
    // with kValidateTime, so the expired certificate passes here; a null or empty pattern demands
    // nothing.
    EXPECT_EQ(QXXCrypt_ValidateCertificateEx(expired.get(), "CN=T", "CN=R", kMatchPrefix), kOk);
    EXPECT_EQ(QXXCrypt_ValidateCertificateEx(expired.get(), "CN=Root", nullptr, 0), kCertNotTrusted);
    EXPECT_EQ(QXXCrypt_ValidateCertificateEx(expired.get(), "", "CN=Test", 0), kCertNotTrusted);
    EXPECT_EQ(QXXCrypt_ValidateCertificateEx(expired.get(), nullptr, "CN=Root", kValidateTime), kCertExpired);
}

TEST(Validation, HexToBytes) {
    const auto convert = [](std::string_view text) -> std::string {
        std::uint8_t bytes[2];
        // The size goes in as the capacity and comes out as the bytes written. White space is
        // dropped at the ends but refused inside, and "12345" would need three bytes where two
        // fit.
        int size = sizeof bytes;
        if (qxxCrypt_HexToBytes(text.data(), lengthOf(text), bytes, &size) != 0) return "refused";
        return std::string{textOf(bytes, size)};
    };
    EXPECT_EQ(convert(" aBc\t"), "\x0A\xBC");
    EXPECT_EQ(convert("  "), "");
    EXPECT_EQ(convert("a b"), "refused");
    EXPECT_EQ(convert("12345"), "refused");
}

}  // namespace
}  // namespace vela
