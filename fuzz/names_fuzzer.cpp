// Names, patterns and lists that a caller gives as text.
#include "fuzz/pki.h"
#include "fuzz/results.h"
#include "toolkit/text/pkcs7_text.h"
#include "toolkit/x509/cert_builder.h"
#include "toolkit/x509/cert_extensions.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/cert_time.h"
#include "toolkit/x509/extension_text.h"
#include "toolkit/x509/name_parser.h"
#include "toolkit/x509/name_text.h"
#include "toolkit/x509/ocsp_transport.h"
#include "toolkit/x509/store.h"
#include "toolkit/x509/validation.h"

namespace vela::fuzz {
namespace {

void matchPattern(std::string_view pattern) {
    const X509* cert = pki().rsa.cert.get();
    // A prefix match is the looser rule, so a pattern that matches without the flag has to match
    // with it as well. The reverse need not hold.
    const PatternResult byPrefix = qxxCrypt_MatchSubjectPattern(cert, pattern, kMatchPrefix);
    if (qxxCrypt_MatchSubjectPattern(cert, pattern, 0) == kPatternMatches) check(byPrefix == kPatternMatches);
    qxxCrypt_MatchIssuerPattern(cert, pattern, 0);

    // No line can make up for one that does not hold.
    const std::string narrowed = std::string{pattern} + "\nCN=Another";
    check(qxxCrypt_MatchSubjectPattern(cert, narrowed, kMatchPrefix) != kPatternMatches);

    // Eight hex digits fill these four bytes; longer input tries the limit on what is written.
    Bytes buffer(4);
    int size = lengthOf(buffer);
    qxxCrypt_HexToBytes(pattern.data(), lengthOf(pattern), buffer.data(), &size);
}

/// A name that is written as text reads back as a name with the same text.
void parseName(std::string_view text) {
    const NamePtr name = qxxCrypt_NameFromText(text);
    // Text that is refused, or gives a name without entries, has nothing to compare.
    if (!name || X509_NAME_entry_count(name.get()) == 0) return;
    const std::string written = textFrom(qxxCrypt_NameToText, name.get(), 0);
    // The comparison is with `written` and not with the input, since one name can be spelled in
    // several ways. Written text that the parser refuses is no finding.
    if (const NamePtr again = qxxCrypt_NameFromText(written))
        check(textFrom(qxxCrypt_NameToText, again.get(), 0) == written);
}

void parseFields(const char* text) {
    const HandlePtr cert = handleFrom(QXXCrypt_CreateCert);
    QXXCrypt_CertSetSerialNumber(cert.get(), text);
    char time[kTimeTextSize];
    // A time that was accepted has to be readable again, into a buffer of the fixed size.
    if (QXXCrypt_CertSetNotAfter(cert.get(), text) == kOk)
        check(QXXCrypt_CertGetNotAfter(cert.get(), 0, time) == kOk);
    if (QXXCrypt_CertSetExtension(cert.get(), "subjectAltName", text, 0) == kOk)
        textFrom(qxxCrypt_CertGetExtensionText, cert.get(), kKindAltNames);
}

void parseUrl(std::string_view text) {
    ResponderUrl url;
    // Host and path end up in an HTTP request, where a blank or a line break would end the target
    // early or begin another header.
    if (qxxCrypt_ParseURL(text, url) == kOk)
        check((url.host + url.path).find_first_of(" \r\n") == std::string::npos);
}

void readPemLists(const char* text) {
    HandlePtr store;
    // The same text is read as a list of certificates, then as a list of CRLs, and last as the
    // recipients of a one-byte message.
    QXXCrypt_CreateStoreFromText(outPtr(store), text, nullptr);
    QXXCrypt_CreateStoreFromText(outPtr(store), nullptr, text);
    textFrom(QXXCrypt_EncryptByCerts, text, "x", 1, 0, 0, 0);
}

}  // namespace

Corpus prepare() {
    return {
        {"C=TW\r\n CN = 王\nE=a@b\n2.5.4.10=Org\n", "SN=01; 5003\nSN!=5004", " 0a1 ", "2.16.886.1.100.2.51",
         "URI=u\tE=a@b\tDNS=h\tDirName=CN=a\nS=b\tIP Address=10.0.0.1\tRegistered ID=1.2\tmsUPN=u",
         "20491231235959+0800", "https://host:443/path", pki().ec.pem() + pki().root.pem(), pki().crl,
         // Latin-1 characters, which once went into a T61String and read back as other text.
         std::string{"SN=1A;0ND=9;\xC3\x82\xC2\xA4N!=E=a0x5;0=E=a5\0+E", 35}},
        "names.dict"};
}

void exercise(std::string_view input) {
    // The functions that take a C string stop at the first NUL, while those that take a view see
    // the whole input. The last seed has a NUL inside it, so the two kinds read different lengths
    // of it.
    const std::string text{input};
    matchPattern(input);
    parseName(input);
    parseFields(text.c_str());
    parseUrl(input);
    // This certificate is the one made with directory attributes; the input says which attribute
    // is wanted.
    blobFrom(QXXCrypt_CertGetSubjectDirectoryAttrs, pki().revoked.hCert.get(), text.c_str(), 0);
    readPemLists(text.c_str());
}

}  // namespace vela::fuzz
