// Process-wide settings that only the tests change: no product code includes this header.
#pragma once

#include <chrono>

namespace vela {

using FailureReporter = void (*)(const char* text);

/// Has the texts of the extension setters go to `reporter` in place of a message box; NULL goes back to that.
void setFailureReporter(FailureReporter reporter);

/// For one OCSP exchange, from connecting to the end of the answer. It is kOcspTimeLimit at first.
void setOcspTimeLimit(std::chrono::milliseconds limit);

}  // namespace vela
