#include "control/endurance/footprint.h"
#include "control/methods/filing.h"
#include "control/methods/helpers.h"

extern "C" void WINAPI SetOaNoCache();

namespace vela::test {
namespace {

constexpr int kCycles = 200;

// Were OpenSSL's exit handler left on the process's list, this program would also crash as it ends.
TEST(Reload, TheDllComesAndGoesAndLeavesNothing) {
    SetOaNoCache();
    const std::string cert = rig::readFile(pki("rsa-enc.pem"));
    const std::string filing = Template{}.text();
    const auto cycle = [&] {
        {
            rig::Page page;
            EXPECT_EQ(page.code("VELA_EncryptByCert", cert, "text", 2), 0);
            EXPECT_EQ(page.code("CAPICertGetPublicKey", cert, 0), 0);
            EXPECT_EQ(page.code("VELA_XMLCalcTemplateDigest", filing, "sig"), 0);
            EXPECT_TRUE(rig::controlIsLoaded());
        }
        EXPECT_FALSE(rig::controlIsLoaded());
    };
    for (int warmUp = 0; warmUp < 3; ++warmUp) cycle();

    const Footprint before = footprint();
    for (int i = 0; i < kCycles; ++i) cycle();
    EXPECT_EQ(footprint(), before);
}

}  // namespace
}  // namespace vela::test
