#include "control/endurance/footprint.h"
#include "control/methods/filing.h"
#include "control/methods/helpers.h"
#include "support/library.h"

namespace vela::test {
namespace {

// A process has 1,088 thread-local storage slots; a DLL that kept one a load would end the host long before
// this.
const int kCycles = repeats(700, 2000);

// Were OpenSSL's exit handler left on the process's list, this program would also crash as it ends.
TEST(Reload, EachLoadAndEachSignatureLeaveTheProcessAsItWas) {
    stopCachingStrings();
    rig::Workstation pc;
    const std::string cert = rig::readFile(pki("rsa-enc.pem"));
    const std::string filing = Template{}.text();
    int failures = 0;
    const auto expect = [&](bool holds, const char* what) {
        if (!holds && ++failures == 1)
            ADD_FAILURE() << what << " failed first, in cycle " << pc.faults.loads();
    };
    const auto cycle = [&] {
        {
            const Library bare{LoadLibraryW(rig::controlPath().c_str())};
            expect(bare != nullptr, "LoadLibrary");
        }
        {
            rig::Page page;
            expect(page.code("VELA_SignData", kPin, "text", "UTF8", 0x400, 4) == 0, "VELA_SignData");
            expect(page.code("VELA_EncryptByCert", cert, "text", 2) == 0, "VELA_EncryptByCert");
            expect(page.code("VELA_XMLCalcTemplateDigest", filing, "sig") == 0, "VELA_XMLCalcTemplateDigest");
        }
        expect(!rig::controlIsLoaded(), "FreeLibrary");
    };
    for (int warmUp = 0; warmUp < 3; ++warmUp) cycle();
    const Footprint before = footprint();
    for (int i = 0; i < kCycles && failures == 0; ++i) cycle();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(pc.faults.loads(), kCycles + 3);

    const Footprint after = footprint();
    EXPECT_EQ(after, before);
    printGrowth((std::to_string(kCycles) + " cycles").c_str(), before, after);
}

}  // namespace
}  // namespace vela::test
