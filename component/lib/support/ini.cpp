#include "support/ini.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "support/guard.h"
#include "support/owned.h"
#include "support/text.h"

namespace vela {
namespace {

constexpr int kSectionLineCapacity = 256;

/// Whether the line is the header of the section `name`, or without a name, of any section.
bool profileIsSectionLine(std::string_view line, std::optional<std::string_view> name) {
    line = trim(line);
    if (!line.starts_with('[') || !line.ends_with(']')) return false;
    if (!name) return true;
    const std::string_view found = trim(line.substr(1, line.size() - 2));
    return !found.empty() && equalsIgnoreCase(found, *name);
}

/// What follows the '=' when the line defines `key`.
std::optional<std::string_view> profileMatchKey(std::string_view line, std::string_view key) {
    line = trimStart(line);
    const auto equals = line.find('=');
    if (line.starts_with(';') || equals == line.npos) return std::nullopt;
    if (!equalsIgnoreCase(line.substr(0, equals), key)) return std::nullopt;
    return line.substr(equals + 1);
}

std::string_view profileTrimValue(std::string_view value) {
    value = trimEnd(value, "\r\n");
    const std::string_view quoted = trimStart(value);
    if (!quoted.starts_with('"') && !quoted.starts_with('\'')) return value;
    const auto closing = quoted.rfind(quoted.front());
    return closing == 0 ? value : quoted.substr(1, closing - 1);
}

bool profileFindSection(std::FILE* file, std::string_view section) {
    char line[kSectionLineCapacity];
    while (std::fgets(line, kSectionLineCapacity, file)) {
        if (profileIsSectionLine(line, section)) return true;
    }
    return false;
}

int profileFindKey(std::FILE* file, std::string_view key, char* buffer, int capacity) {
    buffer[0] = '\0';
    std::string line(capacity, '\0');
    while (std::fgets(line.data(), capacity, file) && !profileIsSectionLine(line.c_str(), std::nullopt)) {
        const auto rest = profileMatchKey(line.c_str(), key);
        if (!rest) continue;
        const std::string_view value = profileTrimValue(*rest);
        const std::size_t copied = value.copy(buffer, capacity - 1);
        buffer[copied] = '\0';
        return copied < value.size() ? kProfileValueCut : kOk;
    }
    return kProfileNoKey;
}

}  // namespace

int profileGetString(const char* section, const char* key, char* buffer, int capacity, const char* iniFile) {
    return guarded([&] {
        // With room for the terminator alone, fgets would never advance.
        if (!section || !key || !buffer || capacity < 2 || !iniFile) return kBadArgument;
        const Owned<std::FILE, std::fclose> file{std::fopen(iniFile, "r")};
        if (!file) return kProfileNoFile;
        if (!profileFindSection(file.get(), section)) return kProfileNoSection;
        return profileFindKey(file.get(), key, buffer, capacity);
    });
}

}  // namespace vela
