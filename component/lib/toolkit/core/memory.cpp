/*
 * Sends each request to its hook, or to the C heap where that hook is null. Each of the three
 * falls back on its own, so hooks that are set must work on the same heap as those left null. Text
 * copies take the same path.
 */
#include "toolkit/core/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "support/result.h"

namespace vela {
namespace {

struct {
    MallocHook allocate = nullptr;
    ReallocHook reallocate = nullptr;
    FreeHook release = nullptr;
} hooks;

}  // namespace

void qxxCrypt_SetAllocator(MallocHook mallocHook, ReallocHook reallocHook, FreeHook freeHook) {
    // A function that was its own hook would call itself for ever.
    hooks.allocate = mallocHook == qxxCrypt_malloc ? nullptr : mallocHook;
    hooks.reallocate = reallocHook == qxxCrypt_realloc ? nullptr : reallocHook;
    hooks.release = freeHook == qxxCrypt_free ? nullptr : freeHook;
}

void* qxxCrypt_malloc(std::size_t size) {
    if (!hooks.allocate) return std::calloc(1, size);
    void* block = hooks.allocate(size);
    // A hook need not give zeros, so its block is cleared here to match calloc.
    return block ? std::memset(block, 0, size) : nullptr;
}

void* qxxCrypt_realloc(void* block, std::size_t size) {
    return hooks.reallocate ? hooks.reallocate(block, size) : std::realloc(block, size);
}

void qxxCrypt_free(void* block) {
    if (!block) return;
    hooks.release ? hooks.release(block) : std::free(block);
}

char* qxxCrypt_StrDup(const char* text) {
    char* copy = nullptr;
    if (text) writeText(&copy, text);
    return copy;
}

int writeText(char** out, std::string_view text) {
    auto* block = static_cast<char*>(qxxCrypt_malloc(text.size() + 1));
    if (!block) return kOutOfMemory;
    // Only the characters are copied. The extra byte is already zero and ends the text, so "abc"
    // takes four bytes.
    std::ranges::copy(text, block);
    *out = block;
    return kOk;
}

}  // namespace vela
