#include "support/bytes.h"

#include <cstring>

namespace vela {

void wipe(void* memory, std::size_t size) noexcept {
    // The compiler cannot know what a volatile pointer calls, so it cannot prove the stores useless.
    static void* (*const volatile fill)(void*, int, std::size_t) = std::memset;
    if (memory) fill(memory, 0, size);
}

}  // namespace vela
