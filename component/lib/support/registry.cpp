#include "support/registry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "support/guard.h"
#include "support/heap.h"
#include "support/text.h"

namespace vela {
namespace {

using KeyPtr = Owned<std::remove_pointer_t<HKEY>, RegCloseKey>;

KeyPtr openChild(HKEY parent, const std::string& name, bool readOnly) {
    HKEY key = nullptr;
    const LSTATUS status = readOnly
                               ? RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ, &key)
                               : RegCreateKeyExA(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return KeyPtr{status == ERROR_SUCCESS ? key : nullptr};
}

bool readValue(HKEY key, const char* name, void* buffer, DWORD* size) {
    return RegQueryValueExA(key, name, nullptr, nullptr, static_cast<BYTE*>(buffer), size) == ERROR_SUCCESS;
}

bool writeValue(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
    return RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

}  // namespace

HKEY utilRegOpenKeyPath(HKEY root, const char* path, int readOnly) {
    return guardedOr<HKEY>(nullptr, [&]() -> HKEY {
        if (!path) return nullptr;
        const auto names = split(path, '\\');
        if (names.back().empty()) return nullptr;
        KeyPtr key;
        for (const std::string_view name : names) {
            key = openChild(key ? key.get() : root, std::string{name}, readOnly);
            if (!key) return nullptr;
        }
        return key.release();
    });
}

void utilRegCloseKey(HKEY* key) {
    if (key && *key) RegCloseKey(std::exchange(*key, nullptr));
}

int utilRegReadDword(HKEY key, const char* name, DWORD* value) {
    BYTE data[1024] = {};
    DWORD size = sizeof data;
    if (!value || !readValue(key, name, data, &size)) return 0;
    std::memcpy(value, data, sizeof *value);
    return 1;
}

int utilRegWriteDword(HKEY key, const char* name, DWORD value) {
    return writeValue(key, name, REG_DWORD, &value, sizeof value);
}

int utilRegReadString(HKEY key, const char* name, char* buffer, DWORD* size) {
    if (!buffer || !size) return 0;
    DWORD found = *size <= MAXDWORD / 3 ? *size * 3 : MAXDWORD;
    const UtilBlock<void> whole{utilAlloc(found)};
    if (!whole) return readValue(key, name, buffer, size);
    if (!readValue(key, name, whole.get(), &found)) return 0;
    *size = std::min(*size, found);
    std::memcpy(buffer, whole.get(), *size);
    return 1;
}

int utilRegWriteString(HKEY key, const char* name, const char* data, DWORD size) {
    return writeValue(key, name, REG_SZ, data, size);
}

}  // namespace vela
