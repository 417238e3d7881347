/*
 * Signs data through the control's script methods and has OpenSSL judge the results, by verifying
 * them or by making the same bytes itself. A one-call method opens the card, logs in, signs and
 * closes again, while a kept session is opened by an init method, used by updates and ended by a
 * final one. The session belongs to its control, but the toolkit beneath is shared, so controls
 * can affect each other. pc.faults counts what reaches the card, and a test that wants the count
 * of a single step must reset it first.
 */
#include <functional>

#include "control/methods/filing.h"
#include "control/methods/helpers.h"

namespace vela::test {
namespace {

using namespace std::literals;

constexpr int kSha256 = 4;

using Signing = Methods;

// The flags decide how the data is read: as text put into the code page, as base64 (0x2 or 0x2000,
// the latter also with BEGIN and END lines), or as the path of a file (0x20). With 0x22 the file's
// bytes are signed as they stand.
TEST_F(Signing, SignsTheBytesThatTheArgumentsName) {
    const std::string binary = "\0\xFF\r\n"s;
    const struct {
        std::string data;
        rig::Value codePage;
        int flags;
        std::string bytes;
    } cases[] = {
        {"簽署 签 😀", nullptr, 0, "簽署 签 😀"},
        {"簽署", "ms950", 0x400, kBig5Bytes},
        {"before\0after"s, "UTF8", 0, "before\0after"s},
        {toBase64(binary), "", 0x2, binary},
        {"-----BEGIN DATA-----\nQUJD\n-----END DATA-----", "", 0x2000, "ABC"},
        // The path is not Big5, and need not be.
        {file("签.bin", binary), "MS950", 0x22, binary},
    };
    for (const auto& [data, codePage, flags, bytes] : cases)
        EXPECT_EQ(verified(page.text("VELA_SignData", kPin, data, codePage, flags, kSha256)), bytes);
    // Six cases give six logins: no login is carried over from one call to the next, and the
    // toolkit is closed down after the last.
    EXPECT_EQ(pc.faults.logins(), int{std::size(cases)});
    EXPECT_FALSE(pc.faults.isInitialised());
}

// 0x4020 reads the file and leaves its content out of the signature. OpenSSL therefore accepts it
// only when given the content, and the second attempt without it must throw.
TEST_F(Signing, TheHashIsSha1UnlessGivenAndTheContentMayBeDetached) {
    const std::string path = file("data", "text");
    const std::string signature = page.text("VELA_SignData", kPin, path, "", 0x4020);
    EXPECT_EQ(page.text("CryptSignatureGetAlgorithm", signature, 0, 0), "SHA1");
    EXPECT_EQ(verified(signature, "-content " + path), "text");
    EXPECT_THROW(verified(signature), std::runtime_error);
}

// An RSA signature of this kind has no random part, so the card's must equal OpenSSL's byte for
// byte. With 0x10000 the method hashes the text itself; without it, the data is taken as the
// finished digest.
TEST_F(Signing, ABareSignatureIsOpenSslsOwn) {
    const std::string expected =
        toBase64(openssl("dgst -sha256 -sign " + pki("rsa.key") + " " + file("data", kBig5Bytes)));
    EXPECT_EQ(page.text("VELA_PureSign", kPin, "簽署", "MS950", 0, 0x10000 | kSha256), expected);
    // Reads the file "data" that the first statement wrote, so that statement has to come first.
    const std::string digest = toBase64(openssl("dgst -sha256 -binary " + dir / "data"));
    EXPECT_EQ(page.text("VELA_PureSign", kPin, digest, "", 0x2, kSha256), expected);
}

// All three methods check the data in the same way and first. VELA_SignDataUpdate has no session
// here, yet it reports the data's fault and not 9111.
TEST_F(Signing, BadDataIsRefusedBeforeTheCardIsTouched) {
    const struct {
        rig::Value data;
        const char* codePage;
        int flags;
        int code;
    } cases[] = {
        {"签", "MS950", 0, 5002},
        {"10²", "MS950", 0, 5002},  // Windows would make it "102".
        {L"half a pair \xD83D", "UTF8", 0, 5002},
        {"not base64", "", 0x2, 5008},
        {dir / "absent", "", 0x20, 5902},
        {file("empty", ""), "", 0x20, 5006},
    };
    for (const auto& [data, codePage, flags, code] : cases) {
        EXPECT_EQ(page.code("VELA_SignData", kPin, data, codePage, flags), code);
        EXPECT_EQ(page.code("VELA_PureSign", kPin, data, codePage, flags), code);
        EXPECT_EQ(page.code("VELA_SignDataUpdate", data, codePage, flags), code);
    }
    EXPECT_EQ(pc.faults.calls(), 0);
}

TEST_F(Signing, AWrongPinCostsOneTry) {
    EXPECT_EQ(page.code("VELA_SignData", "00000000", "text", "", 0), 9039);
    EXPECT_EQ(pc.faults.logins(), 1);
    EXPECT_EQ(pc.faults.openSessions(), 0);
}

TEST_F(Signing, AKeptSessionSignsOftenWithOneLogin) {
    EXPECT_EQ(page.code("VELA_SignDataUpdate", "text", "", 0), 9111);
    EXPECT_EQ(page.code("VELA_GetCachedCert"), 9111);

    // Without a PIN, 0x1000 opens the session without a login. The certificate can be read from it
    // at once, but signing fails until VELA_SignInitLogin has added the PIN to the same session.
    EXPECT_EQ(page.call("VELA_SignInit", "", 0x1000).number(), 0);
    EXPECT_EQ(page.text("VELA_GetCachedCert"), pem("rsa"));
    EXPECT_NE(page.code("VELA_SignDataUpdate", "text", "", 0), 0);
    EXPECT_EQ(page.call("VELA_SignInitLogin", kPin, 0).number(), 0);
    EXPECT_EQ(verified(page.text("VELA_SignDataUpdate", "簽署", "MS950", 0)), kBig5Bytes);
    EXPECT_EQ(verified(page.text("VELA_SignDataUpdate", "QUJD", "", 0x1000, kSha256)), "ABC");
    EXPECT_EQ(pc.faults.logins(), 1);

    EXPECT_EQ(page.call("VELA_SignFinal", 0).number(), 0);
    EXPECT_FALSE(pc.faults.isInitialised());
    EXPECT_EQ(page.code("VELA_SignDataUpdate", "text", "", 0), 9111);
    // Ending a session that is already over is no error.
    EXPECT_EQ(page.call("VELA_SignDataFinal", 0).number(), 0);
}

TEST_F(Signing, AKeptSessionEndsWithTheNextOneAndWithItsControl) {
    {
        rig::Page other;
        EXPECT_EQ(other.call("VELA_SignDataInit", kPin, 0).number(), 0);
        // The new init ends the old session before its own PIN is tried. Its failure therefore
        // leaves no login to sign with, and one open session, not two, until the control goes.
        EXPECT_EQ(other.call("VELA_SignDataInit", "00000000", 0).number(), 9039);
        EXPECT_NE(other.code("VELA_SignDataUpdate", "text", "", 0), 0);
        EXPECT_EQ(pc.faults.openSessions(), 1);
    }
    EXPECT_EQ(pc.faults.openSessions(), 0);
    // The other control's end has also cleaned the toolkit up.
    EXPECT_EQ(verified(page.text("VELA_SignData", kPin, "text", "", 0)), "text");
}

// VELA_DetectCard does its work and succeeds, but the login kept before it is lost, so a script
// must call VELA_SignInit again before the next update.
TEST_F(Signing, AOneCallMethodEndsTheKeptLogin) {
    ASSERT_EQ(page.code("VELA_SignInit", kPin, 0), 0);
    EXPECT_EQ(page.code("VELA_DetectCard", 0), 0);
    EXPECT_NE(page.code("VELA_SignDataUpdate", "text", "", 0), 0);
    ASSERT_EQ(page.code("VELA_SignInit", kPin, 0), 0);
    EXPECT_EQ(verified(page.text("VELA_SignDataUpdate", "text", "", 0)), "text");
}

// A key may ask for the PIN at every use, so each signature and each decryption reaches the card once.
TEST_F(Signing, EachSignatureAndDecryptionReachesTheCardOnce) {
    const std::string filing = Template{}.text();
    const std::string envelope = envelopeOf("text");
    const std::string block = page.text("VELA_RSAEncryptByCert", pem("rsa-enc"), "text", 0);
    const std::string digested = page.text("VELA_XMLCalcTemplateDigest", filing, "sig");
    const struct {
        const char* method;
        std::function<int()> call;
        const char* function;
    } cases[] = {
        {"VELA_SignData", [&] { return page.code("VELA_SignData", kPin, "text", "UTF8", 0x400, kSha256); },
         "C_Sign"},
        {"VELA_PureSign",
         [&] { return page.code("VELA_PureSign", kPin, "text", "UTF8", 0, 0x10000 | kSha256); }, "C_Sign"},
        {"VELA_SignDataUpdate",
         [&] {
             const int opened = page.code("VELA_SignInit", kPin, 0);
             // Forgets the calls of VELA_SignInit, so that only the update's are counted. Were the
             // init to fail, its code is returned and the case fails with it.
             pc.faults.reset();
             return opened ? opened : page.code("VELA_SignDataUpdate", "text", "UTF8", 0x400, kSha256);
         },
         "C_Sign"},
        {"VELA_XMLSignTemplate", [&] { return page.code("VELA_XMLSignTemplate", kPin, filing, "sig", 0); },
         "C_Sign"},
        {"VELA_XMLSignTemplateDigest",
         [&] { return page.code("VELA_XMLSignTemplateDigest", kPin, digested, "sig", 0); }, "C_Sign"},
        {"VELA_DecryptEx", [&] { return page.code("VELA_DecryptEx", kPin, envelope, 0, 0); }, "C_Decrypt"},
        {"VELA_RSADecrypt", [&] { return page.code("VELA_RSADecrypt", block, kPin, 0); }, "C_Decrypt"},
    };
    for (const auto& [method, call, function] : cases) {
        pc.faults.reset();
        EXPECT_EQ(call(), 0) << method;
        // The sum being 1 as well as the expected function's count means that the other function
        // was not called at all.
        EXPECT_EQ(pc.faults.calls("C_Sign") + pc.faults.calls("C_Decrypt"), 1) << method;
        EXPECT_EQ(pc.faults.calls(function), 1) << method;
    }
}

}  // namespace
}  // namespace vela::test
