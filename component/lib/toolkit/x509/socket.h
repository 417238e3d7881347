// What the OCSP client asks of Winsock. The sanitizer and fuzzing builds link a stand-in instead.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/core/memory_stream.h"

namespace vela {

/// Starts Winsock for the life of the process. After a failure the next call tries again.
bool qxxCrypt_WSAStartupOnce();

namespace platform {

/// The host's first IPv4 address, in network order.
std::optional<std::uint32_t> resolveHost(const std::string& host);

/// A stream that owns a TCP socket, which has begun to connect, never blocks and sends without delay.
/// NULL on failure.
BioPtr beginConnecting(std::uint32_t address, std::uint16_t port);

/// Waits until the stream's socket can be written to, or read from. False when the time runs out, or the
/// connection has been refused.
bool awaitSocket(BIO* stream, bool forWriting, std::chrono::milliseconds limit);

}  // namespace platform
}  // namespace vela
