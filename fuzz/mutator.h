// Mutations that know a format. OpenSSL and libxml2 refuse nearly all that blind ones make, before any code
// of ours has seen it. A fuzzer links one of the two mutators, or neither.
#pragma once

#include <random>
#include <string>
#include <string_view>

namespace vela::fuzz {

using Random = std::minstd_rand;

/// What a mutator defines: one change that leaves the structure whole.
std::string mutate(std::string_view input, Random& random);

/// One of libFuzzer's own mutations.
std::string mutateBytes(std::string_view bytes);

template <class Container>
auto& anyOf(Container& container, Random& random) {
    return container[random() % std::size(container)];
}

}  // namespace vela::fuzz
