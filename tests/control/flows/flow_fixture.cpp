#include "control/flows/flow_fixture.h"

#include <stdexcept>

#include "control/flows/settings.h"
#include "rig/host.h"
#include "toolkit/keys/hash.h"

namespace vela::test {

void useModule(const std::string& path) {
    const std::size_t name = path.rfind('\\') + 1;
    setPKCS11ModuleDir(path.substr(0, name));
    setPKCS11ModuleName(path.substr(name));
    buildPKCS11ModuleList();
}

FlowTest::FlowTest(std::string_view card) : card_(card) {
    useModule(rig::Faults::modulePath());
    setReaderSlotIndex(0);
}

FlowTest::~FlowTest() {
    EXPECT_FALSE(faults_.isInitialised());
}

void FlowTest::editCard(const std::string& arguments) {
    const auto [status, output] = rig::run("SOFTHSM2_CONF=" + card_.configPath() +
                                           " pkcs11-tool --module /usr/lib/softhsm/libsofthsm2.so " +
                                           "--type cert --pin " + rig::Card::kPin + " " + arguments);
    if (status != 0) throw std::runtime_error(output);
}

void FlowTest::removeCertificate(const std::string& label) {
    editCard("--delete-object --label " + label);
}

void FlowTest::addCertificate(const std::string& label, const std::string& name, const std::string& hexId) {
    editCard("--write-object " + pki(name + ".der") + " --label " + label + " --id " + hexId);
}

int FlowTest::checked(int result, const Block<char>& signature) {
    if (result != kOk) {
        EXPECT_FALSE(signature);
        return result;
    }
    openssl("base64 -d -in " + file("signature.txt", signature.get()) + " -out " + dir_ / "signature.der");
    openssl("cms -verify -binary -inform DER -purpose any -CAfile " + pki("ca.pem") +
            " -nointern -certfile " + pki("rsa.pem") + " -in " + dir_ / "signature.der" + " -out " +
            dir_ / "content");
    EXPECT_EQ(rig::readFile(dir_ / "content"), kText);
    return kOk;
}

int FlowTest::sign(const Pin& pin, int flags) {
    Block<char> signature;
    return checked(QXVELA_Sign(bytesOf(kText), pin, flags, kHashSha256, signature), signature);
}

int FlowTest::sign(QXXVELA_CONTEXT& kept) {
    Block<char> signature;
    return checked(QXVELA_SignUpdate(kept, bytesOf(kText), 0, kHashSha256, signature), signature);
}

std::string FlowTest::envelope() {
    return openssl("cms -encrypt -binary -aes256 -outform DER -in " + file("clear", kText) + " " +
                   pki("rsa-enc.pem") + " | base64");
}

std::string FlowTest::rsaBlock() {
    return openssl("pkeyutl -encrypt -certin -inkey " + pki("rsa-enc.pem") + " -in " + file("clear", kText) +
                   " | base64");
}

std::string FlowTest::file(std::string_view name, std::string_view bytes) {
    rig::writeFile(dir_ / name, bytes);
    return dir_ / name;
}

std::string xmlTemplate(std::string_view signatureMethod, std::string_view digestMethod) {
    return std::string{R"(<?xml version="1.0" encoding="UTF-8"?>
<filing><name>王小明</name><Signature xmlns="http://www.w3.org/2000/09/xmldsig#" Id="s"><SignedInfo>
<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>
<SignatureMethod Algorithm="http://www.w3.org/)"}
        .append(signatureMethod)
        .append(R"("/>
<Reference URI=""><Transforms><Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/>
</Transforms><DigestMethod Algorithm="http://www.w3.org/)")
        .append(digestMethod)
        .append(R"("/><DigestValue/></Reference></SignedInfo><SignatureValue/></Signature></filing>)");
}

testing::AssertionResult xmlVerifies(const char* text, const std::string& directory) {
    if (!text) return testing::AssertionFailure() << "no text";
    const rig::TempDir dir;
    rig::writeFile(dir / "signed.xml", text);
    const auto [status, output] = rig::run("cd " + directory + " && xmlsec1 verify --trusted-pem " +
                                           pki("ca.pem") + " " + dir / "signed.xml");
    return status == 0 ? testing::AssertionSuccess() : testing::AssertionFailure() << output << text;
}

}  // namespace vela::test
