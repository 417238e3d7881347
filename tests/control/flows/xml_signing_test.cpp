/*
 * Signs XML templates through the control's flows and has the results checked by a verifier, by
 * OpenSSL's view of the certificate and by plain text comparison. One path signs in a single pass,
 * one splits the digest from the signature, and one keeps a context open across several
 * signatures. Failures are forced in the template, the card, the key and the hash step, and no
 * text may come out of those signing attempts.
 */
#include "control/flows/xml_signing.h"

#include "control/flows/crypto_provider.h"
#include "control/flows/flow_fixture.h"
#include "rig/dialog_driver.h"
#include "rig/reader.h"
#include "xmldsig/xmldsig.h"

namespace vela::test {
namespace {

using testing::HasSubstr;

using XmlFlow = FlowTest;

// Signs in one pass with the PIN given and no directories, so a template that refers to files
// needs a direct call instead.
int signXml(const std::string& text, UtilBlock<char>& out, int flags = 0) {
    return QXVELA_XMLSignTemplate("s", text.c_str(), kRightPin, flags, {}, out);
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    // A text without the part to replace makes find return npos and replace throw, so a changed
    // template fails the test instead of going through unaltered.
    return text.replace(text.find(from), from.size(), to);
}

TEST_F(XmlFlow, SignsWithEachHashOnOneLogin) {
    // Each row pairs a signature method with a digest of another hash, so a flow that took one for
    // the other would not verify.
    const std::pair<const char*, const char*> methods[] = {
        {"2000/09/xmldsig#rsa-sha1", "2001/04/xmlenc#sha512"},
        {"2001/04/xmldsig-more#rsa-sha256", "2001/04/xmldsig-more#sha384"},
        {"2001/04/xmldsig-more#rsa-sha384", "2001/04/xmlenc#sha256"},
        {"2001/04/xmldsig-more#rsa-sha512", "2001/04/xmldsig-more#sha224"},
        {"2001/04/xmldsig-more#rsa-md5", "2000/09/xmldsig#sha1"},
    };
    QXXVELA_CONTEXT kept;
    UtilBlock<char> xml;
    // An update needs a context opened by SignInit; an unopened one gives 9111 as the plain
    // signing call does.
    EXPECT_EQ(QXVELA_XMLSignTemplateUpdate(kept, "s", "", 0, {}, xml), 9111);
    require(QXVELA_SignInit(kept, kRightPin, 0));
    for (const auto& [signature, digest] : methods) {
        EXPECT_EQ(QXVELA_XMLSignTemplateUpdate(kept, "s", xmlTemplate(signature, digest).c_str(), 0, {}, xml),
                  0);
        EXPECT_TRUE(xmlVerifies(xml.get()));
    }
    EXPECT_EQ(faults_.logins(), 1);

    std::string text = xml.get();
    // OpenSSL ends its Base64 lines with a bare line feed, so carriage returns are dropped before
    // the two are compared.
    std::erase(text, '\r');
    EXPECT_THAT(text, HasSubstr("<X509Certificate>" + openssl("base64 -in " + pki("rsa.der")) +
                                "</X509Certificate>"));
}

TEST_F(XmlFlow, TwoPhasesGiveWhatOnePassGivesAndTheFirstNeedsNoReader) {
    UtilBlock<char> digested;
    {
        // The fault covers the digest phase only. It has to end with this block, because the
        // signing phase below needs the card.
        const rig::ReaderFault noReader;
        ASSERT_EQ(QXVELA_XMLCalcTemplateDigest("s", xmlTemplate().c_str(), {}, digested), 0);
    }
    UtilBlock<char> twoPhases;
    UtilBlock<char> onePass;
    EXPECT_EQ(QXVELA_XMLSignTemplateDigest("s", digested.get(), kRightPin, 0, twoPhases), 0);
    EXPECT_TRUE(xmlVerifies(twoPhases.get()));
    EXPECT_EQ(signXml(xmlTemplate(), onePass), 0);
    // Equal bytes can be asked for because RSA signatures with PKCS #1 v1.5 padding have no random
    // part.
    EXPECT_STREQ(twoPhases.get(), onePass.get());
}

// Asked to keep it, the engine refuses a digest that does not hold, which it would otherwise make anew.
TEST_F(XmlFlow, TheFlagsReachTheEngine) {
    // AAAA decodes to three bytes, shorter than the output of any hash used here, so it can never
    // be the right digest.
    const std::string stale = replaced(xmlTemplate(), "<DigestValue/>", "<DigestValue>AAAA</DigestValue>");
    UtilBlock<char> kept;
    EXPECT_EQ(signXml(stale, kept, kDsigKeepDigestValues), 5909);
    UtilBlock<char> xml;
    ASSERT_EQ(signXml(stale, xml), 0);
    EXPECT_THAT(xml.get(), testing::Not(HasSubstr(">AAAA<")));
}

TEST_F(XmlFlow, FilesAreFoundInTheDirectoriesAsTheyWereBeforeTheDialog) {
    file("annex.txt", kText);
    const std::string text = replaced(xmlTemplate(), "</SignedInfo>", R"(<Reference URI="annex.txt">
<DigestMethod Algorithm="http://www.w3.org/2001/04/xmlenc#sha256"/><DigestValue/></Reference></SignedInfo>)");
    std::vector<std::string> directories{"/nowhere", dir_.path()};
    // The dialog comes up because no PIN is given, and the caller's list changes while it is open.
    // The signature succeeds only if the directories were taken over beforehand. The first one,
    // which does not exist, also shows that the search goes on to the next.
    const rig::DialogDriver user{[&](HWND dialog) {
        directories.back() = "/elsewhere";
        rig::enterPin(dialog, L"12345678");
    }};
    UtilBlock<char> xml;
    EXPECT_EQ(QXVELA_XMLSignTemplate("s", text.c_str(), kNoPin, 0, directories, xml), 0);
    EXPECT_TRUE(xmlVerifies(xml.get(), dir_.path()));
}

TEST_F(XmlFlow, AFailureGivesNoText) {
    UtilBlock<char> xml;
    EXPECT_EQ(signXml("<filing>", xml), 5080);
    EXPECT_EQ(signXml(xmlTemplate("2000/09/xmldsig#dsa-sha1"), xml), 5043);
    faults_.fail("C_Sign", CKR_DEVICE_REMOVED);
    EXPECT_EQ(signXml(xmlTemplate(), xml), 9018);

    faults_.reset();
    // The certificate is exchanged for another while the key stays, so a signature could be made
    // but would not match the certificate sent along.
    removeCertificate("cert1");
    addCertificate("cert1", "leaf", "01");
    EXPECT_EQ(signXml(xmlTemplate(), xml), 5060) << "the key is not the certificate's";
    // All the failures above wrote to the same block, so any text left by one of them would show
    // here.
    EXPECT_FALSE(xml);
    EXPECT_EQ(faults_.openSessions(), 0);
}

struct XmlFlowWithEcKey : FlowTest {
    XmlFlowWithEcKey() : FlowTest("ec256") {}
};

TEST_F(XmlFlowWithEcKey, AnRsaMethodIsRefused) {
    UtilBlock<char> xml;
    EXPECT_EQ(signXml(xmlTemplate(), xml), 5043);
    // The mismatch between key and method is found before the card is asked to sign.
    EXPECT_EQ(faults_.calls("C_Sign"), 0);
}

TEST(XmlCallbacks, AFailedHashStepIsReportedAndNothingVerifies) {
    int length = 0;
    std::uint8_t* digest = nullptr;
    EXPECT_EQ(digestCallbacks().digest(kDsigSha256, 1, nullptr, &length, &digest), 5005);
    const std::uint8_t byte = 0;
    // The signing key's callbacks answer a verification with an error, so it can't be mistaken for
    // a valid signature.
    EXPECT_EQ(ProviderSignKey::callbacks().verify(kDsigRsaSha1, 1, &byte, 1, &byte), 5005);
}

}  // namespace
}  // namespace vela::test
