// Certificates and CRLs made to order, by OpenSSL alone. A failure throws, which fails the test.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/keys/key.h"
#include "toolkit/x509/certificate.h"
#include "toolkit/x509/crl.h"

namespace vela::test {

/// Each as in OpenSSL's configuration files: "keyUsage=critical,cRLSign", "2.5.29.15=DER:0500".
using Extensions = std::vector<std::string>;

struct Party {
    std::shared_ptr<EVP_PKEY> key;
    std::shared_ptr<X509> cert;

    std::string pem() const;
    /// The certificate as the toolkit decodes it.
    HandlePtr handle() const;
};

struct CertOrder {
    std::string subject = "CN=Test";  ///< With '/' between the attributes.
    const Party* issuer = nullptr;    ///< Self-signed without one.
    Extensions extensions{};
    std::string sections{};  ///< The configuration that the extensions refer to.
    long serial = 0;         ///< A fresh one for 0.
    /// Taken as they are: up to 13 characters as a UTCTime, more as a GeneralizedTime.
    std::string notBefore = "200101000000Z";
    std::string notAfter = "20991231235959Z";
    const Party* keyOf = nullptr;         ///< A fresh P-256 key without one.
    std::function<void(X509*)> change{};  ///< The last step before the signing.
};

Party issue(const CertOrder& order);

struct Revocation {
    const Party* party;
    int reason = -1;  ///< None when negative.
    std::string date = "220101000000Z";
    Extensions extensions{};
};

struct CrlOrder {
    const Party* issuer;
    std::vector<Revocation> revoked{};
    Extensions extensions{"authorityKeyIdentifier=keyid:always"};  ///< Version 1 without any.
    std::string sections{};
    std::string lastUpdate = "230101000000Z";
    std::string nextUpdate = "20991231235959Z";  ///< None when empty.
};

/// As PEM.
std::string issueCrl(const CrlOrder& order);

/// The text that `reader` hands out, or its result code in angle brackets.
std::string textOrCode(const std::function<int(char**)>& reader);

}  // namespace vela::test
