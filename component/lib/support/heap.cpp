#include "support/heap.h"

#include <algorithm>
#include <cstring>

namespace vela {

void* utilAlloc(std::size_t size) {
    return platform::allocate(size);
}

char* utilBlockOf(std::string_view text) {
    auto* block = static_cast<char*>(utilAlloc(text.size() + 1));
    if (block) std::ranges::copy(text, block);
    return block;
}

void utilMemCopy(void* destination, const void* source, int count) {
    if (destination && source && count > 0) std::memmove(destination, source, count);
}

void utilMemZero(void* block, int count) {
    if (block && count > 0) std::memset(block, 0, count);
}

int utilMemCompare(const void* a, const void* b, int count) {
    if (!a) return -1;
    if (!b) return 1;
    const auto* left = static_cast<const signed char*>(a);
    const auto* right = static_cast<const signed char*>(b);
    for (int i = 0; i < count; ++i) {
        if (left[i] != right[i]) return left[i] - right[i];
    }
    return 0;
}

}  // namespace vela
