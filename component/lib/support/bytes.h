// Byte strings, and the step from the pointer and int length of a public function to a view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace vela {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

/// Zeroes memory in a way that the compiler cannot drop.
void wipe(void* memory, std::size_t size) noexcept;

/// Wipes each block before it goes back to the heap.
template <class T>
struct WipingAllocator {
    using value_type = T;

    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&) {}

    T* allocate(std::size_t count) { return std::allocator<T>{}.allocate(count); }
    void deallocate(T* block, std::size_t count) {
        wipe(block, count * sizeof(T));
        std::allocator<T>{}.deallocate(block, count);
    }
    bool operator==(const WipingAllocator&) const = default;
};

/// Keys and other bytes that must not stay behind in freed memory.
using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

/// The same for text, which a std::string would keep inside itself while it is short.
template <class Unit>
using SecretText = std::vector<Unit, WipingAllocator<Unit>>;

/// Whether a caller's pointer and length name a range of bytes, which may be empty.
inline bool isRange(const void* data, int length) {
    return length == 0 || (length > 0 && data);
}

/// The caller's range; empty when the two name none.
inline ByteView bytesOf(const void* data, int length) {
    if (!data || length <= 0) return {};
    return {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(length)};
}

inline ByteView bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view textOf(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline std::string_view textOf(const void* data, int length) {
    return textOf(bytesOf(data, length));
}

/// A caller's NUL-terminated text; empty for NULL.
inline std::string_view textOf(const char* text) {
    return text ? text : std::string_view{};
}

/// A size as the int that the public functions and OpenSSL count in. Throws std::length_error, which the
/// guard reports as kOutOfMemory, when it does not fit.
inline int toInt(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw std::length_error("size");
    return static_cast<int>(size);
}

template <class Container>
int lengthOf(const Container& container) {
    return toInt(container.size());
}

}  // namespace vela
