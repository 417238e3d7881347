// The utility library's memory: zero-filled blocks of the Windows global heap. They are not interchangeable
// with blocks of the runtime or of the toolkit.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "support/owned.h"
#include "support/platform.h"

namespace vela {

template <class T>
using UtilBlock = Owned<T, platform::release>;

/// A zero-filled block, or NULL.
void* utilAlloc(std::size_t size);

/// Frees the block that `*block` points to, if any, and sets the pointer to NULL.
template <class T>
std::nullptr_t utilFree(T** block) {
    if (block && *block) platform::release(std::exchange(*block, nullptr));
    return nullptr;
}

/// The bytes of `text`, NULs included, and a terminator in a new block; NULL when there is no memory.
char* utilBlockOf(std::string_view text);

/// These two do nothing for a NULL pointer or a count below 1.
void utilMemCopy(void* destination, const void* source, int count);
void utilMemZero(void* block, int count);

/// The difference of the first unequal bytes as signed chars, or 0. -1 when `a` is NULL, else 1 when `b` is.
int utilMemCompare(const void* a, const void* b, int count);

}  // namespace vela
