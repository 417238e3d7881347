#include "toolkit/x509/connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>

#include "support/log.h"
#include "support/result.h"
#include "toolkit/core/error_queue.h"
#include "toolkit/x509/socket.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCrypt";

constexpr int kChunkSize = 1024;

constexpr int kStepFailed = -1;
constexpr int kStepTimedOut = -2;

std::chrono::milliseconds timeLeft(const Connection& connection) {
    using namespace std::chrono;
    return std::max(ceil<milliseconds>(connection.deadline - steady_clock::now()), 0ms);
}

/// Repeats a step on the stream while it would block. Gives its count, which is 0 once the peer has closed.
template <class Step>
int persist(const Connection& connection, Step step) {
    BIO* stream = connection.stream.get();
    while (timeLeft(connection).count() > 0) {
        // OpenSSL would take any older entry of the queue for a failure of this step.
        ERR_clear_error();
        const int count = step(stream);
        if (count > 0) return count;
        if (!BIO_should_retry(stream)) return count == 0 && !ERR_peek_error() ? 0 : kStepFailed;
        platform::awaitSocket(stream, BIO_should_write(stream), timeLeft(connection));
    }
    return kStepTimedOut;
}

bool expectHost(SSL* session, const std::string& host) {
    // An address is not sent as the server's name.
    if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(session), host.c_str())) return true;
    return SSL_set1_host(session, host.c_str()) && SSL_set_tlsext_host_name(session, host.c_str());
}

}  // namespace

int qxxCrypt_TCPConnect(Connection& connection, const std::string& host, std::uint16_t port) {
    // To Windows an empty name means this machine, and to OpenSSL any server.
    const auto address = host.empty() ? std::nullopt : platform::resolveHost(host);
    if (!address) return kHostNotFound;
    BioPtr stream = platform::beginConnecting(*address, port);
    if (!stream || !platform::awaitSocket(stream.get(), true, timeLeft(connection))) return kConnectFailed;
    connection.stream = std::move(stream);
    return kOk;
}

int startTls(Connection& connection, const std::string& host, X509_STORE* roots) {
    const Owned<SSL_CTX, SSL_CTX_free> context{SSL_CTX_new(TLS_client_method())};
    if (!context || !SSL_CTX_set_cipher_list(context.get(), "DEFAULT")) return kOutOfMemory;
    SSL_CTX_set1_cert_store(context.get(), roots);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    // Many servers close without notice. An answer that has been cut short does not decode.
    SSL_CTX_set_options(context.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);

    BioPtr tls{BIO_new_ssl(context.get(), 1)};
    if (!tls) return kOutOfMemory;
    SSL* session = nullptr;
    BIO_get_ssl(tls.get(), &session);
    if (!expectHost(session, host)) return kConnectFailed;
    BIO* socket = connection.stream.release();
    connection.stream.reset(BIO_push(tls.release(), socket));

    const int result =
        persist(connection, [](BIO* stream) { return static_cast<int>(BIO_do_handshake(stream)); });
    if (result > 0) return kOk;
    QX_DEBUG("TLS handshake: %s", lastErrorText().c_str());
    return result == kStepTimedOut ? kReceiveFailed : kConnectFailed;
}

int qxxCrypt_SendAll(Connection& connection, ByteView bytes) {
    while (!bytes.empty()) {
        const int count = persist(
            connection, [&](BIO* stream) { return BIO_write(stream, bytes.data(), lengthOf(bytes)); });
        if (count <= 0) return count == 0 ? kClosedWhileSending : kSendFailed;
        bytes = bytes.subspan(count);
    }
    return kOk;
}

int receiveAll(Connection& connection, std::size_t limit, Bytes& received) {
    std::array<std::uint8_t, kChunkSize> chunk{};
    while (received.size() <= limit) {
        const int count =
            persist(connection, [&](BIO* stream) { return BIO_read(stream, chunk.data(), kChunkSize); });
        if (count <= 0) return count == 0 ? kOk : kReceiveFailed;
        received.insert(received.end(), chunk.begin(), chunk.begin() + count);
    }
    return kReceiveFailed;
}

}  // namespace vela
