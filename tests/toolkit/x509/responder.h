// `openssl ocsp` as a responder on loopback, with a small PKI of its own. A failure throws.
#pragma once

#include <string>
#include <vector>

#include "rig/files.h"
#include "toolkit/x509/authority.h"

namespace vela::test {

/// It ends with its scope, or with the process. ocsp_front.py lists the paths at which it misbehaves.
class Responder {
public:
    /// At first the CA signs for itself, and knows no certificate.
    Responder();

    /// A certificate of the CA that is listed as good, or as revoked with these fields of OpenSSL's index,
    /// such as "220101000000Z,keyCompromise".
    Party enrol(const std::string& revocation = {});

    /// Who signs from now on, with more options of `openssl ocsp`, and which other certificates go along.
    void signAs(const Party& signer, const std::string& options = {}, const std::vector<Party>& carried = {});

    /// The certificate of the HTTPS port.
    void serveAs(const Party& server);

    std::string url(const std::string& path = "/") const;

    const Party ca = issue({.subject = "CN=Status CA", .extensions = {"basicConstraints=CA:true"}});
    const rig::TempDir folder;
    std::string httpPort;
    std::string httpsPort;
    std::string mutePort;      ///< Takes connections and never reads from them.
    std::string refusingPort;  ///< Takes none.

private:
    void write(const std::string& name, const Party& party);

    std::string index_;
};

}  // namespace vela::test
