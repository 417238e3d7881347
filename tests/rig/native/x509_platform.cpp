// What the OCSP client and the builders ask of Windows, on Linux. Only this machine has a name here: a fuzzer
// must not reach a network.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>

#include "toolkit/x509/message_box.h"
#include "toolkit/x509/socket.h"
#include "toolkit/x509/system_roots.h"

namespace vela {

bool qxxCrypt_WSAStartupOnce() {
    // As on Windows, writing to a closed connection is only an error.
    return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}

namespace platform {

std::optional<std::uint32_t> resolveHost(const std::string& host) {
    if (host != "localhost" && host != "127.0.0.1") return std::nullopt;
    return htonl(INADDR_LOOPBACK);
}

BioPtr beginConnecting(std::uint32_t address, std::uint16_t port) {
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) return nullptr;
    BioPtr stream{BIO_new_socket(descriptor, BIO_CLOSE)};
    const sockaddr_in peer{AF_INET, htons(port), {address}, {}};
    const bool isConnected = connect(descriptor, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    return isConnected || errno == EINPROGRESS ? std::move(stream) : nullptr;
}

bool awaitSocket(BIO* stream, bool forWriting, std::chrono::milliseconds limit) {
    pollfd watched{static_cast<int>(BIO_get_fd(stream, nullptr)), forWriting ? short{POLLOUT} : short{POLLIN},
                   0};
    return poll(&watched, 1, static_cast<int>(limit.count())) > 0 && !(watched.revents & POLLERR);
}

std::vector<Bytes> systemRoots() {
    return {};
}

void showMessageBox(const char* /*text*/) {}

}  // namespace platform
}  // namespace vela
