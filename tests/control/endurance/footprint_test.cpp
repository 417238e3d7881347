// The counts that the endurance tests rest on see all that a process holds.

#include "control/endurance/footprint.h"

#include <gmock/gmock.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "rig/host.h"
#include "support/owned.h"

namespace vela::test {
namespace {

using Heap = Owned<void, HeapDestroy>;
using Event = Owned<void, CloseHandle>;

// More heaps than a fixed array of the counter would have held, handles far past the first thousand, and one
// that stays open above the gap that the others leave.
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

        events.erase(events.begin(), events.end() - 1);
        EXPECT_EQ(processHandles() - before.handles, 1);
    }
    EXPECT_EQ(footprint(), before);
}

// Programs that a host command starts while the handles are counted, as CTest starts tests beside those that
// count: each ends well, and so does the count.
TEST(Footprint, CountingLeavesTheServerToProgramsThatStart) {
    std::atomic<bool> done{false};
    std::atomic<int> counts{0};
    std::thread counting{[&] {
        for (; !done; ++counts) processHandles();
    }};
    const std::string program = VELA_WINE " cmd /c exit";
    const rig::CommandResult started = rig::run(program + " && " + program + " && " + program);
    done = true;
    counting.join();
    EXPECT_EQ(started.status, 0) << started.output;
    EXPECT_GT(counts, 0);
}

}  // namespace
}  // namespace vela::test
