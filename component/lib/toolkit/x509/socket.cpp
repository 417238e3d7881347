/*
 * Opens non-blocking IPv4 connections over Winsock for a caller that does its own waiting. Winsock
 * must be started first; the address from resolveHost then goes unchanged to beginConnecting, and
 * awaitSocket with forWriting tells when the connection stands.
 */
#include "toolkit/x509/socket.h"

#include <winsock2.h>

#include <ws2tcpip.h>

#include <atomic>

namespace vela {
namespace {

std::atomic<bool> isWinsockStarted{false};

}  // namespace

bool qxxCrypt_WSAStartupOnce() {
    WSADATA details{};
    // Threads that race past the flag may start Winsock twice, which it counts and allows.
    if (!isWinsockStarted && WSAStartup(MAKEWORD(2, 2), &details) == 0) isWinsockStarted = true;
    return isWinsockStarted;
}

namespace platform {

std::optional<std::uint32_t> resolveHost(const std::string& host) {
    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    wanted.ai_socktype = SOCK_STREAM;
    Owned<addrinfo, freeaddrinfo> found;
    if (getaddrinfo(host.c_str(), nullptr, &wanted, outPtr(found)) != 0) return std::nullopt;
    return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
}

BioPtr beginConnecting(std::uint32_t address, std::uint16_t port) {
    BioPtr stream{BIO_new(BIO_s_socket())};
    const SOCKET handle = stream ? socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : INVALID_SOCKET;
    if (handle == INVALID_SOCKET) return nullptr;
    const int descriptor = static_cast<int>(handle);
    // From here the stream closes the socket, also on the failure returns below.
    BIO_set_fd(stream.get(), descriptor, BIO_CLOSE);
    if (!BIO_socket_nbio(descriptor, 1) || !BIO_set_tcp_ndelay(descriptor, 1)) return nullptr;

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;
    const bool isConnected = connect(handle, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    // WSAEWOULDBLOCK means that the non-blocking connect is under way.
    return isConnected || WSAGetLastError() == WSAEWOULDBLOCK ? std::move(stream) : nullptr;
}

bool awaitSocket(BIO* stream, bool forWriting, std::chrono::milliseconds limit) {
    using namespace std::chrono;
    // A limit of 1500 ms becomes 1 s and 500000 us.
    timeval time{static_cast<long>(limit / 1s), static_cast<long>(limit % 1s / 1us)};
    fd_set ready{1, {static_cast<SOCKET>(BIO_get_fd(stream, nullptr))}};
    // Winsock reports a refused connection in the third set alone.
    fd_set failed = ready;
    // Winsock ignores the first argument. A result of zero is a timeout and a negative one an
    // error; both give false.
    return select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr, &failed, &time) > 0 &&
           failed.fd_count == 0;
}

}  // namespace platform
}  // namespace vela
