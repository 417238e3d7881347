// A profiling aid that prints nested durations to the standard output. For one thread only.
// A start gives NULL when there is no memory, and every function accepts a NULL record.
#pragma once

#include <cstdint>

namespace vela {

inline constexpr int kTimerPathCount = 15;

/// One running step. The records form a list in the order of their start. Times are in milliseconds.
struct UtilTimer {
    char name[256];
    std::uint32_t start;
    UtilTimer* next;
    UtilTimer* previous;
    int depth;
    UtilTimer* parent;
    int childrenTotal;
    std::uint32_t paths[kTimerPathCount];
    std::uint32_t pathMark;
};

/// The record that heads the list. It never ends.
UtilTimer* utilTimerRoot();

UtilTimer* utilTimerStart(const char* name);
UtilTimer* utilTimerStartUnder(const char* name, UtilTimer* parent);
/// Under the most recently started record that still runs, or under the root when none does.
UtilTimer* utilTimerStartNested(const char* name);
/// Under the record that comes before `record` in the list.
UtilTimer* utilTimerStartAfter(const char* name, const UtilTimer* record);

/// Prints the duration and the path counters, and frees the record.
void utilTimerEnd(UtilTimer* record);
void utilTimerEndWith(UtilTimer* record, const char* note, unsigned number);

void utilTimerMark(UtilTimer* record);
/// Adds the time since utilTimerMark to one path counter.
void utilTimerAddPath(UtilTimer* record, int index);
void utilTimerAddFirstPath(UtilTimer* record);

}  // namespace vela
