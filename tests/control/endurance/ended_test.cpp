// The DLL hears nothing of the threads of the host that end while it stays loaded, so what a call keeps for
// its own thread, such as OpenSSL's state of that thread, must go with the control that made the call.

#include "control/endurance/footprint.h"
#include "control/methods/helpers.h"

namespace vela::test {
namespace {

TEST(Ended, ThreadsThatEndWhileTheDllStaysLeaveNothing) {
    stopCachingStrings();
    rig::Workstation pc;
    const Library held{LoadLibraryW(rig::controlPath().c_str())};
    const std::string cert = rig::readFile(pki("rsa-enc.pem"));
    int failures = 0;
    const auto once = [&] {
        const SystemThread host{[&] {
            rig::Page page;
            failures += page.code("VELA_EncryptByCert", cert, "text", 2) != 0;
        }};
    };
    for (int warmUp = 0; warmUp < 3; ++warmUp) once();
    const Footprint before = footprint();
    for (int i = 0; i < 50; ++i) once();
    const Footprint after = footprint();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(after, before);
    printGrowth("50 threads that ended while the DLL stayed", before, after);
}

}  // namespace
}  // namespace vela::test
