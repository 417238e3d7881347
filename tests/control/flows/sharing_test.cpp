// What the sessions and the threads of one process do to each other.

#include <atomic>
#include <thread>

#include "control/flows/crypto_provider.h"
#include "control/flows/flow_fixture.h"
#include "control/flows/settings.h"
#include "control/flows/xml_signing.h"
#include "toolkit/core/setup.h"

namespace vela::test {
namespace {

using Sharing = FlowTest;

TEST_F(Sharing, AnEndedSessionNeverReachesTheOneThatReusesItsHandle) {
    QXXVELA_CONTEXT ended;
    require(QXVELA_SignInit(ended, kRightPin, 0));
    EXPECT_EQ(sign(kRightPin), 0) << "on the kept session's login";

    QXXVELA_CONTEXT fresh;
    require(QXVELA_SignInit(fresh, kRightPin, 0));
    ASSERT_EQ(fresh.session.handle, ended.session.handle);

    faults_.reset();
    UtilBlock<char> xml;
    EXPECT_EQ(sign(ended), 9079);
    EXPECT_EQ(QXVELA_XMLSignTemplateUpdate(ended, "s", xmlTemplate().c_str(), 0, {}, xml), 9079);
    EXPECT_EQ(QXVELA_SignInitLogin(ended, kWrongPin, 0), 9046);
    EXPECT_EQ(QXVELA_SignFinal(ended), 0);
    EXPECT_EQ(faults_.calls(), 0);
    EXPECT_EQ(sign(fresh), 0);
}

TEST_F(Sharing, ControlsComeAndGoWhileAThreadSigns) {
    std::atomic<bool> done{false};
    const auto comeAndGo = [&, module = rig::Faults::modulePath()] {
        while (!done) {
            useModule(module);
            setReaderSlotIndex(0);
            QXXVELA_CONTEXT kept;
            QXVELA_SignFinal(kept);
            QXXCrypt_Cleanup();
        }
    };
    std::thread others[] = {std::thread{comeAndGo}, std::thread{comeAndGo}};
    UtilBlock<char> xml;
    const int results[] = {sign(kRightPin),
                           QXVELA_XMLSignTemplate("s", xmlTemplate().c_str(), kRightPin, 0, {}, xml)};
    done = true;
    for (std::thread& other : others) other.join();
    EXPECT_THAT(results, testing::Each(0));
    EXPECT_TRUE(xmlVerifies(xml.get()));
}

/// Through the engine's slot, with whatever key is lent; the result code when that fails.
std::string signedBySlot() {
    const DsigCryptoCallbacks& slots = ProviderSignKey::callbacks();
    int length = 0;
    std::uint8_t* bytes = nullptr;
    const int result = slots.sign(kDsigRsaSha1, lengthOf(kText), bytesOf(kText).data(), &length, &bytes);
    const std::string signature{textOf(bytes, length)};
    slots.free(bytes);
    return result == kOk ? signature : std::to_string(result);
}

TEST_F(Sharing, EachThreadSignsWithTheKeyThatItLent) {
    const auto expected = [&](const std::string& name) {
        return openssl("dgst -sha1 -sign " + pki(name + ".key") + " " + file("data", kText));
    };
    const auto keepSigning = [](const HandlePtr& key, const std::string& signature) {
        for (int i = 0; i < 10; ++i) {
            const ProviderSignKey lent{key.get()};
            Sleep(5);
            EXPECT_EQ(signedBySlot(), signature);
        }
    };
    const HandlePtr key = privateKey("rsa");
    const std::string signature = expected("rsa");
    std::thread other{keepSigning, privateKey("leaf"), expected("leaf")};
    keepSigning(key, signature);
    other.join();
    EXPECT_EQ(signedBySlot(), "5005") << "no key stays behind";
}

}  // namespace
}  // namespace vela::test
