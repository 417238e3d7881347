#include <thread>

#include "control/endurance/footprint.h"
#include "control/methods/helpers.h"
namespace vela::test {
namespace {
TEST(Ended, ThreadsThatEndWhileLoaded) {
    stopCachingStrings();
    rig::Workstation pc;
    const Library held{LoadLibraryW(rig::controlPath().c_str())};
    const auto once = [] {
        std::thread{[] {
            rig::Page page;
            page.code("VELA_EncryptByCert", rig::readFile(pki("rsa-enc.pem")), "text", 2);
        }}.join();
    };
    for (int i = 0; i < 3; ++i) once();
    const Footprint before = footprint();
    for (int i = 0; i < 50; ++i) once();
    printGrowth("50 threads that ended while the DLL stayed", before, footprint());
}
}  // namespace
}  // namespace vela::test
