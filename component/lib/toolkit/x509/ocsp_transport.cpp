#include "toolkit/x509/ocsp_transport.h"

#include <algorithm>
#include <mutex>

#include "support/format.h"
#include "support/text.h"
#include "toolkit/core/der.h"
#include "toolkit/x509/socket.h"
#include "toolkit/x509/store.h"
#include "toolkit/x509/system_roots.h"
#include "toolkit/x509/test_seams.h"

namespace vela {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";
constexpr std::uint16_t kHttpPort = 80;
constexpr std::uint16_t kHttpsPort = 443;
constexpr std::string_view kEndOfHeader = "\r\n\r\n";
constexpr unsigned char kDelete = 0x7F;

struct Settings {
    std::string trustedRoots;
    std::chrono::milliseconds timeLimit = kOcspTimeLimit;
};

std::mutex settingsMutex;

/// To be used under the mutex.
Settings& sharedSettings() {
    static Settings settings;
    return settings;
}

Settings currentSettings() {
    const std::lock_guard lock{settingsMutex};
    return sharedSettings();
}

bool takeScheme(std::string_view& text, std::string_view scheme) {
    if (!equalsIgnoreCase(text.substr(0, scheme.size()), scheme)) return false;
    text.remove_prefix(scheme.size());
    return true;
}

int secure(Connection& connection, const std::string& host, const std::string& trustedRoots) {
    HandlePtr hStore;
    QX_TRY(QXXCrypt_CreateStoreFromText(outPtr(hStore), trustedRoots.c_str(), nullptr));
    auto* store = static_cast<X509_STORE*>(hStore->object);
    if (trustedRoots.empty()) {
        for (const Bytes& der : platform::systemRoots()) {
            const auto root = decodeDer<CertPtr>(der, d2i_X509);
            if (root && !X509_STORE_add_cert(store, root.get())) return kOutOfMemory;
        }
    }
    return startTls(connection, host, store);
}

int qxxCrypt_HTTPPostOCSP(Connection& connection, const ResponderUrl& url, const OCSP_REQUEST* request) {
    Bytes der;
    QX_TRY(encodeDer(request, i2d_OCSP_REQUEST, der));
    std::string message = formatText(
        "POST %s HTTP/1.0\r\nHost: %s:%d\r\nContent-Type: application/ocsp-request\r\nContent-Length: "
        "%d\r\n\r\n",
        url.path.c_str(), url.host.c_str(), url.port, lengthOf(der));
    message += textOf(der);
    return qxxCrypt_SendAll(connection, bytesOf(message));
}

int qxxCrypt_HTTPReceive(Connection& connection, Bytes& body) {
    Bytes answer;
    QX_TRY(receiveAll(connection, kLongestOcspAnswer, answer));
    const auto gap = textOf(answer).find(kEndOfHeader);
    if (gap == std::string_view::npos) return kCallFailed;
    body.assign(answer.begin() + toInt(gap + kEndOfHeader.size()), answer.end());
    return kOk;
}

}  // namespace

int qxxCrypt_ParseURL(std::string_view text, ResponderUrl& url) {
    if (std::ranges::any_of(text, [](unsigned char byte) { return byte <= ' ' || byte == kDelete; }))
        return kBadArgument;
    url.isSecure = !takeScheme(text, kHttp) && takeScheme(text, kHttps);
    const auto slash = text.find('/');
    url.path = slash == text.npos ? "/" : text.substr(slash);
    const std::string_view authority = text.substr(0, slash);
    const auto colon = authority.find(':');
    url.host = authority.substr(0, colon);
    url.port = url.isSecure ? kHttpsPort : kHttpPort;
    if (colon != authority.npos)
        url.port = parseDecimal<std::uint16_t>(authority.substr(colon + 1)).value_or(0);
    return url.port != 0 ? kOk : kBadArgument;
}

int qxxCrypt_OCSPSendRequest(const OCSP_REQUEST* request, std::string_view url, Bytes& body) {
    if (!qxxCrypt_WSAStartupOnce()) return kConnectFailed;
    ResponderUrl responder;
    QX_TRY(qxxCrypt_ParseURL(url, responder));
    const Settings settings = currentSettings();
    Connection connection{std::chrono::steady_clock::now() + settings.timeLimit};
    QX_TRY(qxxCrypt_TCPConnect(connection, responder.host, responder.port));
    if (responder.isSecure) QX_TRY(secure(connection, responder.host, settings.trustedRoots));
    QX_TRY(qxxCrypt_HTTPPostOCSP(connection, responder, request));
    return qxxCrypt_HTTPReceive(connection, body);
}

int setOcspTrustedRoots(const char* certsText) {
    return guarded([&] {
        HandlePtr hStore;
        QX_TRY(QXXCrypt_CreateStoreFromText(outPtr(hStore), certsText, nullptr));
        const std::lock_guard lock{settingsMutex};
        sharedSettings().trustedRoots = textOf(certsText);
        return kOk;
    });
}

void setOcspTimeLimit(std::chrono::milliseconds limit) {
    const std::lock_guard lock{settingsMutex};
    sharedSettings().timeLimit = limit;
}

}  // namespace vela
