// Two small functions that the engine offers and does not use.
#pragma once

#include <array>
#include <ctime>
#include <string>

namespace vela {

struct DsigListEntry {
    int key;
    std::array<void*, 3> values;
    DsigListEntry* next;
};

/// The first entry from `first` on that has the key, or NULL.
DsigListEntry* dsigFindListEntry(DsigListEntry* first, int key);

/// The time in UTC as 17 digits, from the year to the milliseconds, which are always zero.
std::string dsigUtcTimestamp(std::time_t time = std::time(nullptr));

}  // namespace vela
