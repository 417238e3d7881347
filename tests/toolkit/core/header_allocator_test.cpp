/*
 * Checks that the realloc-style allocator keeps a block's bytes when it grows and leaves the old
 * block usable when growth fails.
 */
#include "toolkit/core/header_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace vela {
namespace {

TEST(HeaderAllocator, KeepsABlockThroughGrowthAndThroughFailure) {
    void* block = qxxCrypt_HeaderRealloc(nullptr, 4);
    std::memcpy(block, "abc", 4);
    block = qxxCrypt_HeaderRealloc(block, 100000);
    // The null result is not assigned to `block`, which must still be read and freed.
    EXPECT_EQ(qxxCrypt_HeaderRealloc(block, SIZE_MAX - 1), nullptr);
    EXPECT_STREQ(static_cast<char*>(block), "abc");
    qxxCrypt_HeaderFree(block);

    EXPECT_EQ(qxxCrypt_HeaderAlloc(SIZE_MAX - 1), nullptr);
    qxxCrypt_HeaderFree(nullptr);
}

}  // namespace
}  // namespace vela
