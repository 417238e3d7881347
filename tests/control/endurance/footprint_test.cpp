// The counts that the endurance tests rest on see all that a process holds.

#include "control/endurance/footprint.h"

#include <gmock/gmock.h>

#include <vector>

#include "support/owned.h"

namespace vela::test {
namespace {

using Heap = Owned<void, HeapDestroy>;
using Event = Owned<void, CloseHandle>;

// More heaps than a fixed array of the counter would have held, and handles far past the first thousand.
TEST(Footprint, CountsEveryHeapAndEveryHandle) {
    constexpr int kHeaps = 150;
    constexpr int kHandles = 3000;
    constexpr std::size_t kBlock = 1000;
    const Footprint before = footprint();
    {
        std::vector<Heap> heaps;
        std::vector<Event> events;
        for (int i = 0; i < kHeaps; ++i) heaps.emplace_back(HeapCreate(0, 0, 0));
        for (int i = 0; i < kHandles; ++i) events.emplace_back(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        const Footprint all = footprint();
        EXPECT_EQ(all.handles - before.handles, kHandles);
        EXPECT_EQ(all.firstFreeThreadSlot, before.firstFreeThreadSlot);

        ASSERT_NE(HeapAlloc(heaps.back().get(), 0, kBlock), nullptr);
        EXPECT_EQ(footprint().heapBytes - all.heapBytes, kBlock);
    }
    EXPECT_EQ(footprint(), before);
}

}  // namespace
}  // namespace vela::test
