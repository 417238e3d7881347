// The certificates and keys of the seeds. Unlike the tests' fixtures they are the same on every run.
#pragma once

#include "toolkit/helpers.h"
#include "toolkit/x509/authority.h"

namespace vela::fuzz {

struct Holder : test::Party {
    explicit Holder(const test::CertOrder& order);

    HandlePtr hCert;
    HandlePtr hKey;
};

struct Pki {
    Pki();

    Holder root;
    Holder issuer;  ///< Under the root; it has issued the other three.
    Holder rsa;     ///< Its key is short, for speed.
    Holder ec;
    Holder revoked;   ///< It has every extension that the toolkit reads.
    std::string crl;  ///< The issuer's, as PEM.
    HandlePtr store;  ///< The root, the issuer and the CRL.
};

const Pki& pki();

}  // namespace vela::fuzz
