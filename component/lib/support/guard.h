#pragma once

#include <new>
#include <stdexcept>

#include "support/result.h"

namespace vela {

/// Runs the body of a public function and returns its result code. No exception gets past: exhausted memory
/// becomes kOutOfMemory, anything else kCallFailed.
template <class Body>
int guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (const std::length_error&) {
        return kOutOfMemory;
    } catch (...) {
        return kCallFailed;
    }
}

/// The guard of a public function that has no result code, and tells failure by the value `failure`.
template <class Result, class Body>
Result guardedOr(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace vela
