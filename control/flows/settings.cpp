/*
 * Holds the process-wide settings for finding the PKCS#11 module and picking a slot. The directory
 * and the name are only stored; buildPKCS11ModuleList turns them into the list of paths that
 * readers get.
 */
#include "control/flows/settings.h"

#include <array>
#include <atomic>
#include <mutex>

namespace vela {
namespace {

constexpr std::size_t kMaxSettingLength = 259;

// Listed in this order, so an earlier file is tried before a later one.
constexpr std::array kMiddlewareFiles{
    "VELACardPKCS11_V303.dll",  "VELACardPKCS11_V303_.dll", "VELACardPKCS11_V302.dll",
    "VELACardPKCS11_V302_.dll", "VELACardPKCS11_V301.dll",  "VELACardPKCS11_V219.dll",
    "VELACardPKCS11_V217.dll",  "VELACardPKCS11_V217_.dll", "VELACardPKCS11.dll",
};

struct ModuleSettings {
    std::string pkcs11ModuleDir;
    std::string pkcs11ModuleName;
    std::vector<std::string> pkcs11ModuleList;
};

std::mutex settingsMutex;
// Stands apart from the mutex because it is a single value that need not agree with the others.
std::atomic<int> slotIndex{0};

// Call with settingsMutex held.
ModuleSettings& settings() {
    static ModuleSettings instance;
    return instance;
}

}  // namespace

void setPKCS11ModuleDir(std::string_view directory) {
    const std::lock_guard lock{settingsMutex};
    settings().pkcs11ModuleDir = directory.substr(0, kMaxSettingLength);
}

void setPKCS11ModuleName(std::string_view name) {
    const std::lock_guard lock{settingsMutex};
    settings().pkcs11ModuleName = name.substr(0, kMaxSettingLength);
}

void buildPKCS11ModuleList() {
    const std::lock_guard lock{settingsMutex};
    std::vector<std::string> list;
    const auto add = [&](const std::string& file) {
        // No separator is added: "C:\Card\" and "a.dll" give "C:\Card\a.dll", then "a.dll".
        list.push_back(settings().pkcs11ModuleDir + file);
        list.push_back(file);
    };
    if (settings().pkcs11ModuleName.empty()) {
        for (const char* file : kMiddlewareFiles) add(file);
    } else {
        add(settings().pkcs11ModuleName);
    }
    settings().pkcs11ModuleList = std::move(list);
}

std::vector<std::string> pkcs11ModuleList() {
    // The caller gets a copy made under the lock, and can walk it while another thread rebuilds
    // the list.
    const std::lock_guard lock{settingsMutex};
    return settings().pkcs11ModuleList;
}

void setReaderSlotIndex(int index) {
    slotIndex = index;
}

int readerSlotIndex() {
    return slotIndex;
}

}  // namespace vela
