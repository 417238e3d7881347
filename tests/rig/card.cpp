#include "rig/card.h"

#include <cstdlib>
#include <filesystem>

namespace vela::rig {
namespace {

/// Unlike SetEnvironmentVariable, _putenv also changes msvcrt's copy of the environment, which SoftHSM reads.
void pointSoftHsmAt(const std::string& config) {
    _putenv(("SOFTHSM2_CONF=" + config).c_str());
}

}  // namespace

Card::Card(std::string_view name) {
    const std::string tokens = dir_ / "tokens";
    std::filesystem::copy(fixture("cards/").append(name), tokens, std::filesystem::copy_options::recursive);
    writeFile(configPath(), "directories.tokendir = " + tokens + "\nlog.level = ERROR\n");
    pointSoftHsmAt(configPath());
}

Card::~Card() {
    pointSoftHsmAt("");
}

std::string Card::modulePath() {
    return windowsPath(VELA_SOFTHSM_DLL);
}

}  // namespace vela::rig
