// A connection over TCP, with or without TLS, all of whose steps share one deadline.
#pragma once

#include <openssl/x509_vfy.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "toolkit/core/memory_stream.h"

namespace vela {

inline constexpr int kHostNotFound = 5501;
inline constexpr int kConnectFailed = 5502;
inline constexpr int kSendFailed = 5503;
inline constexpr int kReceiveFailed = 5504;
inline constexpr int kClosedWhileSending = 5505;

/// It is closed with its stream.
struct Connection {
    std::chrono::steady_clock::time_point deadline;
    BioPtr stream{};
};

/// kHostNotFound or kConnectFailed. Only the system limits how long the look-up of the host may take.
int qxxCrypt_TCPConnect(Connection& connection, const std::string& host, std::uint16_t port);

/// Goes on under TLS. kConnectFailed unless the server's certificate leads to one of the roots and names the
/// host; kReceiveFailed when the server keeps silent.
int startTls(Connection& connection, const std::string& host, X509_STORE* roots);

/// kSendFailed or kClosedWhileSending.
int qxxCrypt_SendAll(Connection& connection, ByteView bytes);

/// Reads until the peer closes. kReceiveFailed, also for more than `limit` bytes.
int receiveAll(Connection& connection, std::size_t limit, Bytes& received);

}  // namespace vela
