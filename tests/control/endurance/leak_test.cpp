// Nothing stays behind that should not: no memory, no handle, and no secret in the log.

#include "control/endurance/footprint.h"
#include "control/methods/filing.h"
#include "control/methods/helpers.h"
#include "support/platform.h"

namespace vela::test {
namespace {

using testing::HasSubstr;

constexpr char kKey[] = "000102030405060708090A0B0C0D0E0F";
constexpr char kClearText[] = "for the holder's eyes only";

class Leaks : public Methods {
protected:
    /// Calls of every kind, some of which must fail. Gives their count.
    int mixedCalls(rig::Page& on) {
        int count = 0;
        const auto expect = [&](int code, const char* method, const auto&... arguments) {
            ++count;
            EXPECT_EQ(on.code(method, arguments...), code) << method;
        };
        expect(9039, "VELA_VerifyPIN", "87654321", 0);
        expect(0, "VELA_DecryptEx", kPin, envelope_, 0, 0);
        expect(0, "VELA_RSADecrypt", block_, kPin, 0);
        expect(0, "VELA_EnumCerts", 0);
        expect(0, "VELA_SignInit", kPin, 0);
        // The failures fall inside an open signing and must not end it, as the next round's
        // updates are expected to succeed. One call of this method makes 5 + 3 * 15 + 1 = 51
        // calls.
        for (int i = 0; i < 3; ++i) {
            expect(0, "VELA_SignDataUpdate", "text", "UTF8", 0x400, 4);
            expect(5902, "VELA_SignDataUpdate", dir / "absent", "UTF8", 0x20, 4);
            expect(0, "VELA_XMLSignTemplateFileUpdate", filing_, "sig", 0);
            expect(5050, "VELA_XMLSignTemplateUpdate", Template{.uri = "#absent"}.text(), "sig", 0);
            expect(5080, "VELA_XMLCalcTemplateDigest", "<a><b></a>", "sig");
            expect(0, "VELA_GetCachedCert");
            expect(0, "VELA_EncryptByCert", cert_, kClearText, 7);
            expect(0, "VELA_RSAEncryptByCert", cert_, kClearText, 0);
            expect(0, "CAPICertGetSubject", cert_, 0);
            expect(0, "CAPICertGetPublicKey", cert_, 0);
            expect(5040, "VELA_GetCertType", "QUJD", 0);
            expect(0, "CryptCertGetExtension", cert_, 7);
            expect(0, "CryptSymDecrypt", ciphertext_, kKey, "", 5, 0x80, 0);
            expect(5064, "CryptSymDecrypt", ciphertext_, kKey, "00", 5, 0x80, 0);
            expect(0, "GetVersion", 0);
        }
        expect(0, "VELA_SignFinal", 0);
        return count;
    }

    /// Thread slots, handles and heap as they were.
    static void expectFlat(const Footprint& before, int moduleLoads) {
        // Counted before anything is printed, so that the report's own memory stays out of it.
        const Footprint after = footprint();
        EXPECT_EQ(after, before);
        printGrowth((std::to_string(moduleLoads) + " loads of the card's module").c_str(), before, after);
    }

    // The order matters: members are initialised as they are declared, and the encrypted block
    // needs the certificate. All of them exist before the first count.
    const std::string cert_ = pem("rsa-enc");
    const std::string envelope_ = envelopeOf(kClearText);
    const std::string block_ = page.text("VELA_RSAEncryptByCert", cert_, kClearText, 0);
    const std::string ciphertext_ = page.text("CryptSymEncrypt", kClearText, kKey, "", 5, 0x80, 0);
    const std::string filing_ = file("filing.xml", Template{.encoding = "Big5", .note = "note"}.text());
};

TEST_F(Leaks, AThousandCallsLeaveTheHeapAndTheHandlesAsTheyWere) {
    stopCachingStrings();
    // What is made once, on first use, must be there before the count that the later one is
    // compared with.
    for (int warmUp = 0; warmUp < 4; ++warmUp) mixedCalls(page);

    const Footprint before = footprint();
    // Rounds of 51 pass the thousand at the twentieth, with 1020 calls.
    for (int calls = 0; calls < 1000;) calls += mixedCalls(page);
    EXPECT_EQ(footprint(), before);
}

// Each one-call card method loads the card's module and unloads it at its end, and a well-made module gives
// back what it took. Before, a host that had made 537 of them ran out of thread slots.
TEST_F(Leaks, EachCardOperationLoadsAndUnloadsTheModuleAndLeavesNothing) {
    stopCachingStrings();
    const auto sign = [&] { return page.code("VELA_SignData", kPin, "text", "UTF8", 0x400, 4); };
    // Must match the number of calls in the lambda below, as the loop further down counts by it.
    constexpr int kTokenCalls = 10;
    const auto tokenCalls = [&] {
        int failures = 0;
        failures += page.code("VELA_PureSign", kPin, "text", "UTF8", 0, 0x10004) != 0;
        failures += page.code("VELA_DecryptEx", kPin, envelope_, 0, 0) != 0;
        failures += page.code("VELA_RSADecrypt", block_, kPin, 0) != 0;
        failures += page.code("VELA_EnumCerts", 0) != 0;
        failures += page.code("VELA_GetSerialNumber") != 0;
        failures += page.code("VELA_XMLSignTemplate", kPin, Template{}.text(), "sig", 0) != 0;
        failures += page.call("VELA_VerifyPIN", kPin, 0).number() != 0;
        // These calls answer with a value and not an error code: one slot, and no wrong PIN on
        // record.
        failures += page.call("VELA_GetSlotCount").number() != 1;
        failures += page.call("VELA_DetectCard", 0).number() != 0;
        failures += page.call("VELA_GetErrorPINCount").number() != 0;
        return failures;
    };
    for (int warmUp = 0; warmUp < 4; ++warmUp) {
        sign();
        tokenCalls();
    }

    const int loadsBefore = pc.faults.loads();
    const Footprint before = footprint();
    int failures = 0;
    for (int i = 0; i < repeats(700, 2000); ++i) {
        const int code = sign();
        // Each failure is counted but only the first is reported, as one cause would otherwise
        // fill the output hundreds of times.
        if (code != 0 && ++failures == 1) ADD_FAILURE() << "VELA_SignData gave " << code << " in call " << i;
    }
    // Fifty rounds of ten calls.
    for (int calls = 0; calls < 500; calls += kTokenCalls) failures += tokenCalls();
    EXPECT_EQ(failures, 0);
    // Of the 500 calls above, 400 must load the module, so two of the ten in a round may do
    // without. With 700 signatures that makes at least 1100 loads.
    EXPECT_GE(pc.faults.loads() - loadsBefore, repeats(700, 2000) + 400);
    EXPECT_EQ(pc.faults.openSessions(), 0);
    expectFlat(before, pc.faults.loads() - loadsBefore);
}

TEST_F(Leaks, TheMostDetailedLogHasNeitherPinNorClearText) {
    // Each new control looks for the settings.
    const std::string settings = platform::windowsDirectory() + "\\QXLog.ini";
    rig::writeFile(settings, "[VELACryptATL]\nLog Level=5\nLog File=" + dir / "control.log\n");
    // The settings file has to exist when this control is made and is deleted straight after, so
    // that no later control starts to log by it.
    rig::Page logged;
    platform::deleteFile(settings.c_str());

    mixedCalls(logged);
    const std::string log = rig::run("cat " + dir / "control_*.log").output;
    // An empty or terse log would hold no secret either, so the log must first prove to be
    // detailed and to cover a login.
    EXPECT_THAT(log, HasSubstr("[DEBUG]"));
    EXPECT_THAT(log, HasSubstr("C_Login"));
    // mixedCalls() passes all four of these to the control.
    for (const std::string secret : {kPin, "87654321", kClearText, kKey}) {
        EXPECT_EQ(log.find(secret), log.npos) << secret;
        // A dump of the bytes would show a secret in this form.
        EXPECT_EQ(log.find(toHex(secret)), log.npos) << secret;
    }
}

}  // namespace
}  // namespace vela::test
