/*
 * Steers libFuzzer's mutations: about four in five go to the linked format's `mutate`, and the
 * rest, or those whose result is empty or too long, to LLVMFuzzerMutate.
 */
#include "fuzz/mutator.h"

#include <algorithm>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t capacity);

namespace vela::fuzz {
namespace {

constexpr std::size_t kRoomToGrow = 64;
/// One mutation in so many ignores the structure.
constexpr unsigned kBlindEvery = 5;

}  // namespace

std::string mutateBytes(std::string_view bytes) {
    std::string result = std::string{bytes}.append(kRoomToGrow, '\0');
    // LLVMFuzzerMutate works in place and returns the new length, which may be up to 64 bytes more
    // than before.
    result.resize(
        LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(result.data()), bytes.size(), result.size()));
    return result;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t capacity,
                                               unsigned seed) {
    Random random{seed};
    if (random() % kBlindEvery != 0) {
        const std::string result = mutate({reinterpret_cast<const char*>(data), size}, random);
        // `data` is still untouched if this is refused.
        if (!result.empty() && result.size() <= capacity) return std::ranges::copy(result, data).out - data;
    }
    return LLVMFuzzerMutate(data, size, capacity);
}

}  // namespace vela::fuzz
