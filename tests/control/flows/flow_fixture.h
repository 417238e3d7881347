// What the tests of the flows share. A failure throws, which fails the test.
#pragma once

#include <gmock/gmock.h>

#include <string>
#include <string_view>

#include "control/flows/signing.h"
#include "rig/card.h"
#include "rig/fault_module/faults.h"
#include "toolkit/helpers.h"

namespace vela::test {

inline const Pin kRightPin{rig::Card::kPin};
inline const Pin kWrongPin{"97531864"};
inline const Pin kNoPin;

inline constexpr std::string_view kText = "a private filing";

/// Makes this file the one candidate module.
void useModule(const std::string& path);

/// A card behind the fault module. Every test must leave the module finalised.
class FlowTest : public testing::Test {
protected:
    explicit FlowTest(std::string_view card = "citizen");
    ~FlowTest() override;

    /// Between sessions, these change the card. `name` is that of a fixture, such as "rsa".
    void removeCertificate(const std::string& label);
    void addCertificate(const std::string& label, const std::string& name, const std::string& hexId);

    /// The result of signing kText. A signature that is reported as made must verify, with "rsa".
    int sign(const Pin& pin, int flags = 0);
    int sign(QXXVELA_CONTEXT& kept);

    /// kText, encrypted by `openssl` to "rsa-enc", in base64.
    std::string envelope();
    std::string rsaBlock();

    /// The path of a new file.
    std::string file(std::string_view name, std::string_view bytes);

    rig::TempDir dir_;
    rig::Card card_;
    rig::Faults faults_;

private:
    void editCard(const std::string& arguments);
    int checked(int result, const Block<char>& signature);
};

/// An enveloped-signature template with the Id "s". The algorithms are the ends of their URIs.
std::string xmlTemplate(std::string_view signatureMethod = "2001/04/xmldsig-more#rsa-sha256",
                        std::string_view digestMethod = "2001/04/xmlenc#sha256");

/// Whether `xmlsec1` accepts the document, with the certificate that it carries.
testing::AssertionResult xmlVerifies(const char* text, const std::string& directory = "/");

}  // namespace vela::test
