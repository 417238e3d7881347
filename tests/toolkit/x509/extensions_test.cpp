/*
 * Issues certificates from one-line extension descriptions and checks what the readers return for
 * them. In the table tests a description goes through certWith to a handle, a reader turns the
 * extension into a list, a text or a blob, and that result is flattened to one string for
 * comparison. A failing call becomes "<code>", so successes and errors share one expected column.
 * The closing tests rerun readers under stress: one starves the allocator at each step of building
 * a list, the other damages the encoded certificate byte by byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <span>

#include "support/hex.h"
#include "toolkit/core/memory.h"
#include "toolkit/helpers.h"
#include "toolkit/text/object_codec.h"
#include "toolkit/x509/authority.h"
#include "toolkit/x509/cert_extensions.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/extension_text.h"
#include "toolkit/x509/validation.h"

namespace vela {
namespace {

using test::issue;

// Sections that the extension strings point to, as "@both" or by bare name as in "dirName:dir".
// The order of keys matters: both puts the notice before the CPS entry and reversed does the
// opposite, and the expected lists keep that order. Changing a value here changes expected texts
// in several tables.
constexpr char kSections[] = R"(
[both]
policyIdentifier = 1.2.3.4
userNotice.1 = @text
CPS.1 = http://cps
[reversed]
policyIdentifier = anyPolicy
CPS.1 = http://cps
userNotice.1 = @reference
[text]
explicitText = Notice
[reference]
organization = Org
noticeNumbers = 1, 200
[point]
fullname = URI:http://a, URI:http://b
reasons = keyCompromise
CRLissuer = DNS:ca
[relative]
relativename = name
[indirect]
CRLissuer = DNS:ca
[name]
CN = Dir
[dir]
CN = Dir
emailAddress = d@e
)";

// The fixed serial surfaces again as "serial=#1B" in the authorityKeyIdentifier case, so the two
// must change together.
HandlePtr certWith(const test::Extensions& extensions) {
    return issue({.extensions = extensions, .sections = kSections, .serial = 0x1B}).handle();
}

// Printable bytes are shown as they are, and a value with at least one other byte becomes "#" plus
// hex. An empty value passes the test for printable bytes and gives an empty string, which is why
// a NULL shows up as "othername=".
std::string describe(const QXXCryptBlob& value) {
    const ByteView bytes = bytesOf(value.data, value.length);
    return std::ranges::all_of(bytes, isprint) ? std::string{textOf(bytes)} : "#" + hexEncode(bytes);
}

/// "name=value" and "name(items)", with blanks between them.
std::string describe(const QXXCryptAttrList& list) {
    // The list's own value comes first and has no name. A subject key identifier has no items, so
    // its whole description is "#0102".
    std::string text = describe(list.value);
    for (const QXXCryptAttrItem& item : std::span(list.items, list.count)) {
        if (!text.empty()) text += ' ';
        // An item that is an empty list still gets its brackets, so a policy without qualifiers
        // reads "1.2.5()" and differs from an item with an empty value, "2.47=".
        text += item.name + (item.isList ? "(" + describe(item.list) + ")" : "=" + describe(item.value));
    }
    return text;
}

std::string listOf(const HandlePtr& cert, const std::string& name, int* critical = nullptr) {
    QXXCryptAttrList list;
    const int result = QXXCrypt_CertGetExtension(cert.get(), name.c_str(), 0, &list, critical);
    // The text is copied out before the list is released. The release also runs after a failed
    // call, so the reader has to leave the list in a state that can be freed.
    const std::string text = result == kOk ? describe(list) : "<" + std::to_string(result) + ">";
    qxxCrypt_FreeAttrList(&list);
    return text;
}

std::string kindOf(const HandlePtr& cert, int kind) {
    return test::textOrCode([&](char** out) { return qxxCrypt_CertGetExtensionText(cert.get(), kind, out); });
}

// Covers the list form. Integers keep their encoded bytes: notice number 200 is C8, whose top bit
// is set, so DER puts a zero in front and the list shows "#00C8". In the raw policy case, 7E is
// 126 = 2*40 + 46, hence "2.46", and 7F gives "2.47". An empty outer sequence of distribution
// points is an error, while one point with no fields is a valid, empty list.
TEST(Extensions, ListsFollowTheStructure) {
    const std::pair<std::string, const char*> cases[] = {
        {"subjectKeyIdentifier=0102", "#0102"},
        {"keyUsage=digitalSignature", "#80"},
        {"nsCertType=client", "#80"},
        {"crlNumber=DER:02020080", "#0080"},
        {"extendedKeyUsage=serverAuth,clientAuth,timeStamping,nsSGC", "#23000000"},
        {"basicConstraints=CA:true,pathlen:3", "CA=#FF000000 PATHLEN=#03"},
        {"basicConstraints=CA:false", "CA=#00000000"},
        {"subjectAltName=email:a@b,DNS:host,URI:u:1,IP:10.0.0.1,IP:::1,dirName:dir,RID:commonName",
         "Email=a@b DNS=host URI=u:1 IP Address=10.0.0.1 IP Address=#00000000000000000000000000000001 "
         "DirName=/CN=Dir/Email=d@e Registered ID=commonName"},
        {"issuerAltName=otherName:1.2.3;UTF8:upn,otherName:1.2.3;BOOL:true,otherName:1.2.3;NULL",
         "othername=upn othername=#FF othername="},
        {"subjectAltName=DER:300BA3023000A505A1030C0141",
         "X400Name=<UNSUPPORTED> EdiPartyName=<UNSUPPORTED>"},
        {"authorityKeyIdentifier=issuer:always", "issuer(DirName=/CN=Test) serial=#1B"},
        {"certificatePolicies=1.2.5,@both,@reversed",
         "1.2.5() 1.2.3.4(UserNotice(Notice Text=Notice) CPS=http://cps) anyPolicy(CPS=http://cps "
         "UserNotice(Notice Reference(Organization=Org Number=#01 Number=#00C8)))"},
        {"certificatePolicies=DER:300E300C06017E3007300506017F0500", "2.46(2.47=)"},
        {"crlDistributionPoints=point,relative",
         "fullname(URI=http://a URI=http://b) reasons=<UNSUPPORTED> CRLIssuer(DNS=ca) "
         "RelativeName=<UNSUPPORTED>"},
        {"authorityInfoAccess=OCSP;URI:http://o,caIssuers;URI:http://c",
         "OCSP(URI=http://o) caIssuers(URI=http://c)"},
        {"certificatePolicies=DER:3000", "<5001>"},
        {"authorityKeyIdentifier=DER:3000", "<5001>"},
        {"crlDistributionPoints=DER:30023000", ""},
        {"crlDistributionPoints=DER:3000", "<5001>"},
        {"authorityInfoAccess=DER:3000", "<5001>"},
        {"1.2.3.4=DER:0500", "<5001>"},
        {"basicConstraints=DER:0500", "<5045>"},
        {"nsComment=text", "<5004>"},
        {"Nonce=DER:040101", "<5004>"},
    };
    // The part before the first "=" serves as the lookup name, so each case must start with a name
    // that the reader also accepts.
    for (const auto& [extension, expected] : cases)
        EXPECT_EQ(listOf(certWith({extension}), extension.substr(0, extension.find('='))), expected)
            << extension;
}

// Short name, long name and dotted identifier must reach the same extension. Of two with the same
// identifier the later one supplies both the value and the critical flag. A known name that the
// certificate lacks gives 5050, an unknown name 5005.
TEST(Extensions, AreFoundByAnyNameAndTheLastHolds) {
    const HandlePtr cert = certWith({"subjectAltName=DNS:first", "subjectAltName=critical,DNS:last"});
    for (const char* name : {"subjectAltName", "X509v3 Subject Alternative Name", "2.5.29.17"}) {
        int critical = 0;
        EXPECT_EQ(listOf(cert, name, &critical), "DNS=last");
        EXPECT_EQ(critical, 1);
    }
    EXPECT_EQ(listOf(cert, "keyUsage"), "<5050>");
    EXPECT_EQ(listOf(cert, "no such name"), "<5005>");
}

// Covers the single text per kind. Key identifiers are cut to their first eight bytes, so nine
// bytes lose the final 12 and seven are refused. A path length is written in hex, 26 as "1A", and
// one beyond 32 bits leaves its line empty. Key usage is decimal: 0x80 + 0x20 = 160. A zero byte
// inside a DNS name is escaped as "\00" and does not end the text. Kinds 0 and 11 lie outside the
// accepted range.
TEST(Extensions, KindTexts) {
    const struct {
        int kind;
        const char* extension;
        const char* text;
    } cases[] = {
        {kKindCrlLocation, "crlDistributionPoints=point", "http://a"},
        {kKindCrlLocation, "crlDistributionPoints=relative", "<5045>"},
        {kKindCrlLocation, "crlDistributionPoints=indirect", "<5045>"},
        {kKindCrlLocation, "crlDistributionPoints=DER:30063004A002A000", "<5045>"},
        {kKindCrlLocation, "crlDistributionPoints=DER:30023000", "<5045>"},
        {kKindPolicy, "certificatePolicies=@both", "1.2.3.4\nhttp://cps\nNotice\n"},
        {kKindPolicy, "certificatePolicies=@reversed", "<5045>"},
        {kKindPolicy, "certificatePolicies=1.2.5", "<5045>"},
        {kKindPolicy, "nsComment=text", "<5050>"},
        {kKindAccessLocation, "authorityInfoAccess=caIssuers;URI:http://c,OCSP;URI:http://o", "http://c"},
        {kKindAuthorityKeyId, "authorityKeyIdentifier=DER:300B80090A0B0C0D0E0F101112", "0A0B0C0D0E0F1011"},
        {kKindAuthorityKeyId, "authorityKeyIdentifier=DER:3003800101", "<5045>"},
        {kKindAuthorityKeyId, "authorityKeyIdentifier=DER:300B82090A0B0C0D0E0F101112", "<5045>"},
        {kKindSubjectKeyId, "subjectKeyIdentifier=0a0b0c0d0e0f101112", "0A0B0C0D0E0F1011"},
        {kKindSubjectKeyId, "subjectKeyIdentifier=0a0b0c0d0e0f10", "<5045>"},
        {kKindConstraints, "basicConstraints=CA:true,pathlen:0", "1\n0\n"},
        {kKindConstraints, "basicConstraints=CA:true,pathlen:26", "1\n1A\n"},
        {kKindConstraints, "basicConstraints=CA:true,pathlen:0x0100000000", "1\n\n"},
        {kKindConstraints, "basicConstraints=CA:false", "0\n0\n"},
        {kKindKeyUsage, "keyUsage=digitalSignature,keyEncipherment", "160"},
        {kKindAltNames, "subjectAltName=DNS:host-1,IP:10.0.0.1", "DNS=host-1,IP Address=10.0.0.1"},
        {kKindAltNames, "subjectAltName=DER:30088203610062820163", "DNS=a\\00b,DNS=c"},
        {kKindAltNames, "subjectAltName=DER:3000", "<5045>"},
        {kKindLaterAltNames, "subjectAltName=DNS:host-1,IP:10.0.0.1,DNS:host-2", "10.0.0.1,host-2"},
        {kKindLaterAltNames, "subjectAltName=DNS:host-1", "<5045>"},
        {kKindMerchantId, "1.2.840.113635.100.6.32=ASN1:UTF8:shop", "shop"},
        {kKindMerchantId, "1.2.840.113635.100.6.32=ASN1:IA5:shop", "<5050>"},
        {0, "nsComment=text", "<5005>"},
        {11, "nsComment=text", "<5005>"},
    };
    for (const auto& [kind, extension, text] : cases)
        EXPECT_EQ(kindOf(certWith({extension}), kind), text) << extension;
}

TEST(Extensions, DirectoryAttributes) {
    const auto read = [](const std::string& hex, const char* attribute) {
        OwnedBlob value;
        const HandlePtr cert = certWith({"2.5.29.9=DER:" + hex});
        const int result = QXXCrypt_CertGetSubjectDirectoryAttrs(cert.get(), attribute, 0, &value);
        return result == kOk ? std::string{value.text()} : "<" + std::to_string(result) + ">";
    };
    // The outer length 2C is 44, the sum of the four attributes with their headers: 14 + 11 + 11 +
    // 8. Adding or resizing an attribute means updating it.
    const std::string all =
        "302C"
        "300C06022A0131060C01410C0142"  // 1.2.1: two UTF8Strings
        "300906022A02310306012A"        // 1.2.2: an identifier
        "300906022A033103020105"        // 1.2.3: an INTEGER
        "300606022A043100";             // 1.2.4: no value
    // Of several values the first is returned.
    EXPECT_EQ(read(all, "1.2.1"), "A");
    // An identifier comes back as dotted text in a field of fixed size, padded with zero bytes, so
    // the blob's length does not tell the length of the text.
    EXPECT_EQ(read(all, "1.2.2"), "1.2" + std::string(kOidFieldSize - 3, '\0'));
    // For an INTEGER value the caller receives the content of the whole extension, not the one
    // attribute.
    EXPECT_EQ(read(all, "1.2.3"), test::fromHex(all));
    EXPECT_EQ(read(all, "1.2.4"), "<5050>");
    EXPECT_EQ(read(all, "1.2.5"), "<5050>");
    EXPECT_EQ(read(all, "no such name"), "<5001>");
    EXPECT_EQ(read("30020500", "1.2.1"), "<5001>");
    EXPECT_EQ(read("0500", "1.2.1"), "<5001>");
    // The hundred digits make fifty bytes of 77, each a complete identifier component. The dotted
    // form is "2.39" followed by 49 times ".119", 200 characters, which is refused and not cut
    // short.
    EXPECT_EQ(read("303C303A06022A0131340632" + std::string(100, '7'), "1.2.1"), "<5045>");
}

// Extensions are fetched by position, in the order they were given to issue. The first has an
// identifier without a registered name and yields its content bytes unchanged.
TEST(Extensions, RawValue) {
    const test::Party party = issue({.extensions = {"1.2.3=critical,DER:0500", "CrlID=DER:3000"}});
    OwnedBlob value;
    int critical = 0;
    EXPECT_EQ(qxxCrypt_ExtensionValue(X509_get_ext(party.cert.get(), 0), &value, &critical), kOk);
    EXPECT_EQ(describe(value), "#0500");
    EXPECT_EQ(critical, 1);
    EXPECT_EQ(qxxCrypt_ExtensionValue(X509_get_ext(party.cert.get(), 1), &value, nullptr), kCallFailed);
    EXPECT_EQ(qxxCrypt_ExtensionValue(nullptr, &value, nullptr), kCallFailed);
}

TEST(Extensions, PartlyBuiltListIsFreed) {
    // The counters are static because the allocator hooks are plain function pointers, and a
    // lambda with captures does not convert to one.
    static int allowed = 0;
    static int alive = 0;
    const test::Party party =
        issue({.extensions = {"certificatePolicies=@both,@reversed"}, .sections = kSections});
    // Installed after the certificate is issued, so the counts cover the conversion alone. The
    // free hook counts each call, so releasing a null block would drive alive below zero and fail
    // the check.
    qxxCrypt_SetAllocator(
        [](std::size_t size) { return allowed-- > 0 ? (++alive, std::malloc(size)) : nullptr; }, nullptr,
        [](void* block) { --alive, std::free(block); });
    int result = kOutOfMemory;
    // With limit n the first n allocations succeed and the next returns null, so each round fails
    // one step later until the conversion completes. After a failure the list is not freed here:
    // the converter must already have released what it built.
    for (int limit = 0; result == kOutOfMemory; ++limit) {
        allowed = limit;
        QXXCryptAttrList list;
        result = qxxCrypt_ExtensionToText(X509_get_ext(party.cert.get(), 0), &list, nullptr);
        if (result == kOk) qxxCrypt_FreeAttrList(&list);
        EXPECT_EQ(alive, 0) << limit;
    }
    // The hooks are not tied to a certificate, so leaving them set would affect the tests that run
    // afterwards.
    qxxCrypt_SetAllocator(nullptr, nullptr, nullptr);
    EXPECT_EQ(result, kOk);
}

// Results are ignored because damaged input may rightly fail; what matters is that each call
// returns. The loop relies on the kinds being consecutive numbers.
void readEverything(const HandlePtr& cert) {
    for (int kind = kKindCrlLocation; kind <= kKindMerchantId; ++kind) kindOf(cert, kind);
    for (const auto reader :
         {QXXCrypt_CertGetSubject, QXXCrypt_CertGetIssuer, QXXCrypt_CertGetSignatureAlgorithm})
        test::textOrCode([&](char** out) { return reader(cert.get(), 0, out); });
    char text[kTimeTextSize];
    for (const auto reader : {QXXCrypt_CertGetNotBefore, QXXCrypt_CertGetNotAfter, QXXCrypt_CertGetVersion})
        reader(cert.get(), 0, text);
    OwnedBlob value;
    QXXCrypt_CertGetSubjectDirectoryAttrs(cert.get(), "1.2.1", 0, &value);
    QXXCrypt_ValidateCertificate(cert.get(), "SN!=01\nCN=Test", kTimeNow);
}

TEST(Extensions, NoDamagedByteCrashesAReader) {
    // The last entry holds attribute 1.2.1 with the string "A", the one readEverything asks for,
    // so that reader gets past its lookup on mostly intact input.
    std::string der = test::derOf(certWith({
        "subjectAltName=otherName:1.2.3;UTF8:u,DNS:h,IP:10.0.0.1,dirName:name,RID:1.2",
        "certificatePolicies=@both,@reversed",
        "crlDistributionPoints=point,relative",
        "authorityInfoAccess=OCSP;URI:o",
        "authorityKeyIdentifier=issuer:always",
        "basicConstraints=CA:true,pathlen:1",
        "keyUsage=cRLSign",
        "2.5.29.9=DER:300B300906022A0131030C0141",
    }));
    // A key of an unknown algorithm is much the quickest to decode.
    der[der.find(test::fromHex("2A8648CE3D0201"))] ^= 1;
    std::size_t decoded = 0;
    for (std::size_t at = 0; at < der.size(); ++at) {
        // Each position is tried once as zero and once with its lowest bit flipped. A byte that is
        // already zero leaves the first variant undamaged, and for a byte of 1 both variants are
        // the same.
        for (const int byte : {0, der[at] ^ 1}) {
            std::string damaged = der;
            damaged[at] = static_cast<char>(byte);
            HandlePtr cert;
            QXXCrypt_DecodeObject(outPtr(cert), kHandleCertificate, damaged.data(), lengthOf(damaged), 0,
                                  nullptr);
            if (!cert) continue;
            ++decoded;
            readEverything(cert);
        }
    }
    // Guards against an empty pass: of two variants per byte, more than half must still decode,
    // otherwise the readers would hardly have been exercised.
    EXPECT_GT(decoded, der.size());
}

}  // namespace
}  // namespace vela
