// Posting an OCSP request over HTTP/1.0 or HTTPS.
#pragma once

#include <openssl/ocsp.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/x509/connection.h"

namespace vela {

inline constexpr std::chrono::milliseconds kOcspTimeLimit{30'000};
inline constexpr std::size_t kLongestOcspAnswer = 1 << 20;

struct ResponderUrl {
    bool isSecure = false;
    std::string host;
    std::uint16_t port = 0;
    std::string path;
};

/// Reads "[http://|https://]host[:port][/path]". kBadArgument for a port that is no number from 1 to 65535,
/// and for a control character or a space, which would change the lines of the request.
int qxxCrypt_ParseURL(std::string_view text, ResponderUrl& url);

/// Posts the request and gives the body of the answer, whatever its HTTP status; kCallFailed for an answer
/// without the empty line. The other codes are those of connection.h: an answer that passes the time limit or
/// kLongestOcspAnswer gives kReceiveFailed.
int qxxCrypt_OCSPSendRequest(const OCSP_REQUEST* request, std::string_view url, Bytes& body);

/// A setting of the whole process: the PEM certificates by which HTTPS responders are trusted, in place of
/// the Windows root store; NULL or an empty text goes back to that. A text that QXXCrypt_CreateStoreFromText
/// refuses changes nothing.
int setOcspTrustedRoots(const char* certsText);

}  // namespace vela
