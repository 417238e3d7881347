// What the tests of the methods share. They spell result codes and flags as numbers, as scripts do.
#pragma once

#include <gmock/gmock.h>

#include <string>

#include "rig/browser/page.h"
#include "rig/browser/workstation.h"
#include "rig/host.h"
#include "toolkit/helpers.h"

namespace vela::test {

inline constexpr auto& kPin = rig::Card::kPin;

/// "簽署" in Big5.
inline constexpr char kBig5Bytes[] = "\xC3\xB1\xB8\x70";

class Methods : public testing::Test {
protected:
    explicit Methods(std::string_view card = "citizen") : pc(card) {}

    /// The text of the fixture pki/NAME.pem.
    static std::string pem(const std::string& name) { return rig::readFile(pki(name + ".pem")); }

    /// Writes a file into the test's folder, and gives its path.
    std::string file(std::string_view name, std::string_view bytes) const {
        rig::writeFile(dir / name, bytes);
        return dir / name;
    }

    std::string toBase64(std::string_view bytes) const {
        return openssl("base64 -in " + file("bytes", bytes));
    }
    std::string fromBase64(std::string_view text) const {
        return openssl("base64 -d -in " + file("text", text));
    }

    /// The content of signed data, which OpenSSL must accept.
    std::string verified(const std::string& signature, const std::string& options = "") const {
        openssl("cms -verify -binary -inform DER -CAfile " + pki("ca.pem") + " -in " +
                file("signature", fromBase64(signature)) + " -out " + dir / "content " + options);
        return rig::readFile(dir / "content");
    }

    /// Whether xmlsec1 accepts a signed filing.
    bool xmlsecAccepts(const std::string& bytes) const {
        file("signed.xml", bytes);
        const auto [status, output] =
            rig::run("cd " + dir.path() + " && xmlsec1 --verify --trusted-pem " + pki("ca.pem") +
                     " --id-attr:Id filing --id-attr:Id part signed.xml");
        // A Manifest's References do not count for the exit status.
        return status == 0 && output.find("(ok/all): 0/1") == output.npos;
    }

    /// OpenSSL's envelope for the card, in base64.
    std::string envelopeOf(std::string_view bytes) const {
        return toBase64(openssl("cms -encrypt -binary -aes256 -outform DER -in " + file("clear", bytes) +
                                " " + pki("rsa-enc.pem")));
    }

    rig::TempDir dir;
    rig::Workstation pc;
    rig::Page page;
};

}  // namespace vela::test
