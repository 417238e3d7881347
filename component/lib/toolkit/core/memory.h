// The toolkit's allocator. Every buffer and text that the toolkit hands out is freed with qxxCrypt_free.
#pragma once

#include <cstddef>
#include <string_view>

#include "support/owned.h"

namespace vela {

using MallocHook = void* (*)(std::size_t size);
using ReallocHook = void* (*)(void* block, std::size_t size);
using FreeHook = void (*)(void* block);

/// Replaces the runtime heap; NULL goes back to it. Only while no toolkit block is alive.
void qxxCrypt_SetAllocator(MallocHook mallocHook, ReallocHook reallocHook, FreeHook freeHook);

/// A zero-filled block, or NULL.
void* qxxCrypt_malloc(std::size_t size);
/// Does not zero what it adds.
void* qxxCrypt_realloc(void* block, std::size_t size);
void qxxCrypt_free(void* block);

template <class T>
using Block = Owned<T, qxxCrypt_free>;

/// A copy in a new block; NULL for NULL or when there is no memory.
char* qxxCrypt_StrDup(const char* text);

/// Hands `text` out as a new NUL-terminated block. kOutOfMemory leaves `*out` as it was.
int writeText(char** out, std::string_view text);

}  // namespace vela
