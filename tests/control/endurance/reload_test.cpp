#include "control/endurance/footprint.h"
#include "control/methods/filing.h"
#include "control/methods/helpers.h"
#include "support/library.h"

namespace vela::test {
namespace {

constexpr int kCycles = 200;
/// What the compiler's thread library and the cached CryptoAPI context keep of each load.
constexpr std::size_t kBytesOfACycle = 2048;

// Were OpenSSL's exit handler left on the process's list, this program would also crash as it ends.
TEST(Reload, TheDllComesAndGoes) {
    stopCachingStrings();
    // The stand-in has a C++ runtime of its own, which leaks at each load.
    const Library reader = loadSystemLibrary("winscard.dll");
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

    const std::size_t before = footprint().heapBytes;
    for (int i = 0; i < kCycles; ++i) cycle();
    EXPECT_LT(footprint().heapBytes, before + kCycles * kBytesOfACycle);
}

}  // namespace
}  // namespace vela::test
