#include "rig/browser/workstation.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace vela::rig {

Workstation::Workstation(std::string_view cardName) : card(cardName) {
    const std::string softHsm = Card::modulePath();
    std::string folders = "Z:" VELA_MIDDLEWARE_DIR ";" + softHsm.substr(0, softHsm.rfind('\\')) + ";";
    std::ranges::replace(folders, '/', '\\');
    const std::string path = std::getenv("PATH");
    if (!path.starts_with(folders)) _putenv(("PATH=" + folders + path).c_str());
}

}  // namespace vela::rig
