#include "toolkit/x509/authority.h"

#include <openssl/conf.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

#include "support/text.h"
#include "toolkit/core/asn1_method.h"
#include "toolkit/core/error_queue.h"
#include "toolkit/core/memory_stream.h"
#include "toolkit/core/setup.h"
#include "toolkit/helpers.h"

namespace vela::test {
namespace {

using TimePtr = Owned<ASN1_TIME, ASN1_TIME_free>;
using ExtensionPtr = Owned<X509_EXTENSION, X509_EXTENSION_free>;

constexpr std::size_t kLongestUtcTime = 13;

void check(bool succeeded) {
    if (!succeeded) throw std::runtime_error(lastErrorText());
}

std::pair<std::string, std::string> keyAndValue(std::string_view text) {
    const auto equals = text.find('=');
    return {std::string{text.substr(0, equals)}, std::string{text.substr(equals + 1)}};
}

TimePtr timeOf(const std::string& text) {
    TimePtr time{
        ASN1_STRING_type_new(text.size() > kLongestUtcTime ? V_ASN1_GENERALIZEDTIME : V_ASN1_UTCTIME)};
    check(ASN1_STRING_set(time.get(), text.data(), lengthOf(text)));
    return time;
}

void addAttributes(X509_NAME* name, const std::string& attributes) {
    if (attributes.empty()) return;
    for (const std::string_view attribute : split(attributes, '/')) {
        const auto [type, value] = keyAndValue(attribute);
        check(X509_NAME_add_entry_by_txt(name, type.c_str(), V_ASN1_UTF8STRING, bytesOf(value).data(),
                                         lengthOf(value), -1, 0));
    }
}

ExtensionPtr extensionOf(const std::string& line, X509* issuer, X509* subject,
                         const std::string& sections = {}) {
    const Owned<CONF, NCONF_free> config{NCONF_new(nullptr)};
    check(NCONF_load_bio(config.get(), memoryReader(bytesOf(sections + "\n")).get(), nullptr) > 0);
    X509V3_CTX context{};
    X509V3_set_ctx(&context, issuer, subject, nullptr, nullptr, 0);
    X509V3_set_nconf(&context, config.get());
    const auto [name, value] = keyAndValue(line);
    ExtensionPtr extension{X509V3_EXT_nconf(config.get(), &context, name.c_str(), value.c_str())};
    check(extension != nullptr);
    return extension;
}

X509_REVOKED* newEntry(const Revocation& revocation) {
    X509_REVOKED* entry = X509_REVOKED_new();
    check(X509_REVOKED_set_serialNumber(entry, X509_get_serialNumber(revocation.party->cert.get())));
    check(X509_REVOKED_set_revocationDate(entry, timeOf(revocation.date).get()));
    if (revocation.reason >= 0) {
        const Owned<ASN1_ENUMERATED, ASN1_ENUMERATED_free> reason{ASN1_ENUMERATED_new()};
        check(ASN1_ENUMERATED_set(reason.get(), revocation.reason));
        check(X509_REVOKED_add1_ext_i2d(entry, NID_crl_reason, reason.get(), 0, 0));
    }
    for (const std::string& line : revocation.extensions)
        check(X509_REVOKED_add_ext(entry, extensionOf(line, nullptr, nullptr).get(), -1));
    return entry;
}

}  // namespace

std::string Party::pem() const {
    const BioPtr stream = memoryWriter();
    check(PEM_write_bio_X509(stream.get(), cert.get()));
    return std::string{textOf(contentOf(stream.get()))};
}

HandlePtr Party::handle() const {
    return decode(kHandleCertificate, pem(), kDecodeText);
}

Party issue(const CertOrder& order) {
    static long lastSerial = 0x5000;
    QXXCrypt_Init();
    Party party{order.keyOf ? order.keyOf->key : KeyPtr{EVP_EC_gen("P-256")}, CertPtr{X509_new()}};
    const Party& issuer = order.issuer ? *order.issuer : party;
    X509* cert = party.cert.get();
    check(X509_set_version(cert, X509_VERSION_3));
    check(ASN1_INTEGER_set(X509_get_serialNumber(cert), order.serial ? order.serial : ++lastSerial));
    addAttributes(X509_get_subject_name(cert), order.subject);
    check(X509_set_issuer_name(cert, X509_get_subject_name(issuer.cert.get())));
    check(X509_set1_notBefore(cert, timeOf(order.notBefore).get()));
    check(X509_set1_notAfter(cert, timeOf(order.notAfter).get()));
    check(X509_set_pubkey(cert, party.key.get()));
    for (const std::string& line : order.extensions)
        check(X509_add_ext(cert, extensionOf(line, issuer.cert.get(), cert, order.sections).get(), -1));
    if (order.change) order.change(cert);
    check(X509_sign(cert, issuer.key.get(), EVP_sha256()));
    return party;
}

std::string issueCrl(const CrlOrder& order) {
    const CrlPtr crl{X509_CRL_new()};
    X509* issuer = order.issuer->cert.get();
    if (!order.extensions.empty()) check(X509_CRL_set_version(crl.get(), X509_CRL_VERSION_2));
    check(X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(issuer)));
    check(X509_CRL_set1_lastUpdate(crl.get(), timeOf(order.lastUpdate).get()));
    if (!order.nextUpdate.empty()) check(X509_CRL_set1_nextUpdate(crl.get(), timeOf(order.nextUpdate).get()));
    for (const Revocation& revocation : order.revoked)
        check(X509_CRL_add0_revoked(crl.get(), newEntry(revocation)));
    for (const std::string& line : order.extensions)
        check(X509_CRL_add_ext(crl.get(), extensionOf(line, issuer, nullptr, order.sections).get(), -1));
    check(X509_CRL_sign(crl.get(), order.issuer->key.get(), EVP_sha256()));
    const BioPtr stream = memoryWriter();
    check(PEM_write_bio_X509_CRL(stream.get(), crl.get()));
    return std::string{textOf(contentOf(stream.get()))};
}

std::string textOrCode(const std::function<int(char**)>& reader) {
    Block<char> text;
    const int result = reader(outPtr(text));
    if (result != kOk && text) throw std::runtime_error("a text was handed out with a failure");
    return result == kOk ? text.get() : "<" + std::to_string(result) + ">";
}

}  // namespace vela::test
