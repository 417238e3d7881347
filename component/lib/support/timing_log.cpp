#include "support/timing_log.h"

#include <cstdio>

#include "support/c_string.h"
#include "support/heap.h"
#include "support/platform.h"

namespace vela {
namespace {

UtilTimer root{};
UtilTimer* last = &root;

void indent(const UtilTimer& record) {
    for (int i = 0; i < record.depth; ++i) std::putchar('\t');
}

void removeFromList(const UtilTimer& record) {
    // A child that outlives its parent must not report to it.
    for (UtilTimer* later = record.next; later; later = later->next) {
        if (later->parent == &record) later->parent = nullptr;
    }
    record.previous->next = record.next;
    if (record.next) record.next->previous = record.previous;
    if (last == &record) last = record.previous;
}

void printEnd(const UtilTimer& record, const char* note, unsigned number, std::uint32_t now, int duration) {
    indent(record);
    std::printf("%s ends", record.name);
    if (note) std::printf(" (%s/%u)", note, number);
    std::printf(" at %u", now);
    if (record.childrenTotal != 0) std::printf("\tUC: %d", duration - record.childrenTotal);
    std::printf("\tEst: %d\n", duration);

    for (int i = 0; i < kTimerPathCount; ++i) {
        if (record.paths[i] == 0) continue;
        indent(record);
        std::printf("  ==Callback path %d: %u\n", i, record.paths[i]);
    }
}

}  // namespace

UtilTimer* utilTimerRoot() {
    return &root;
}

UtilTimer* utilTimerStart(const char* name) {
    return utilTimerStartUnder(name, nullptr);
}

UtilTimer* utilTimerStartUnder(const char* name, UtilTimer* parent) {
    auto* record = static_cast<UtilTimer*>(utilAlloc(sizeof(UtilTimer)));
    if (!record) return nullptr;
    utilStrNCopy(record->name, name, sizeof record->name - 1);
    record->start = platform::tickCount();
    record->parent = parent;
    record->depth = parent ? parent->depth + 1 : 0;
    record->previous = last;
    last->next = record;
    last = record;

    indent(*record);
    std::printf("%s starts at %u\n", record->name, record->start);
    return record;
}

UtilTimer* utilTimerStartNested(const char* name) {
    return utilTimerStartUnder(name, last);
}

UtilTimer* utilTimerStartAfter(const char* name, const UtilTimer* record) {
    return utilTimerStartUnder(name, record && record->previous != &root ? record->previous : nullptr);
}

void utilTimerEnd(UtilTimer* record) {
    utilTimerEndWith(record, nullptr, 0);
}

void utilTimerEndWith(UtilTimer* record, const char* note, unsigned number) {
    if (!record || record == &root) return;
    removeFromList(*record);
    const std::uint32_t now = platform::tickCount();
    const auto duration = static_cast<int>(now - record->start);
    if (record->parent) record->parent->childrenTotal += duration;
    printEnd(*record, note, number, now, duration);
    utilFree(&record);
}

void utilTimerMark(UtilTimer* record) {
    if (record) record->pathMark = platform::tickCount();
}

void utilTimerAddPath(UtilTimer* record, int index) {
    if (!record || index < 0 || index >= kTimerPathCount) return;
    record->paths[index] += platform::tickCount() - record->pathMark;
}

void utilTimerAddFirstPath(UtilTimer* record) {
    utilTimerAddPath(record, 0);
}

}  // namespace vela
