// An allocator whose blocks carry, in front of their data, the functions of the runtime heap that made them.
// A module with another runtime can so resize and free them.
#pragma once

#include <cstddef>

namespace vela {

/// NULL when there is no memory.
void* qxxCrypt_HeaderAlloc(std::size_t size);

/// Allocates for NULL. On failure it gives NULL and leaves the block as it was.
void* qxxCrypt_HeaderRealloc(void* block, std::size_t size);

/// NULL does nothing.
void qxxCrypt_HeaderFree(void* block);

}  // namespace vela
