/*
 * Puts a header of three heap functions in front of each block and hands out the address just
 * behind it. Resizing and freeing step back to that header and call what it holds, so they accept
 * only addresses that these functions gave out.
 */
#include "toolkit/core/header_allocator.h"

#include <cstdlib>
#include <limits>
#include <new>

#include "toolkit/core/memory.h"

namespace vela {
namespace {

struct Header {
    MallocHook allocate;
    ReallocHook reallocate;
    FreeHook release;
};

// A larger size would wrap round when the header is added, and malloc would give a block that is
// too small.
constexpr std::size_t kLargestSize = std::numeric_limits<std::size_t>::max() - sizeof(Header);

Header* headerOf(void* block) {
    return static_cast<Header*>(block) - 1;
}

}  // namespace

void* qxxCrypt_HeaderAlloc(std::size_t size) {
    void* start = size <= kLargestSize ? std::malloc(sizeof(Header) + size) : nullptr;
    return start ? new (start) Header{std::malloc, std::realloc, std::free} + 1 : nullptr;
}

void* qxxCrypt_HeaderRealloc(void* block, std::size_t size) {
    if (!block) return qxxCrypt_HeaderAlloc(size);
    if (size > kLargestSize) return nullptr;
    auto* moved = static_cast<Header*>(headerOf(block)->reallocate(headerOf(block), sizeof(Header) + size));
    return moved ? moved + 1 : nullptr;
}

void qxxCrypt_HeaderFree(void* block) {
    if (block) headerOf(block)->release(headerOf(block));
}

}  // namespace vela
