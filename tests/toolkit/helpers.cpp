/*
 * Turns toolkit calls that return codes into functions that return values or throw, and runs the
 * openssl command line as the reference to compare with. The fixture loaders build on decode, and
 * decode, derOf and the loaders pass their result codes through require. throughOpenssl builds on
 * openssl, while opensslRefusal runs the command itself because there a failure is an answer.
 */
#include "toolkit/helpers.h"

#include <algorithm>
#include <stdexcept>

#include "rig/files.h"
#include "rig/host.h"
#include "support/hex.h"
#include "toolkit/keys/key.h"
#include "toolkit/text/object_codec.h"
#include "toolkit/x509/certificate.h"

namespace vela::test {

void require(int result) {
    if (result != kOk) throw std::runtime_error("result code " + std::to_string(result));
}

HandlePtr decode(int type, std::string_view data, int flags) {
    HandlePtr handle;
    require(QXXCrypt_DecodeObject(outPtr(handle), type, data.data(), lengthOf(data), flags, nullptr));
    return handle;
}

std::string derOf(const HandlePtr& handle) {
    OwnedBlob der;
    require(QXXCrypt_EncodeObject(handle.get(), handle->type, &der, 0, nullptr));
    return std::string{der.text()};
}

HandlePtr certificate(std::string_view name) {
    return decode(kHandleCertificate, rig::readFile(pki(name) + ".der"));
}

HandlePtr privateKey(std::string_view name) {
    OwnedBlob der;
    require(decodePem(rig::readFile(pki(name) + ".key"), "PRIVATE KEY", der));
    return decode(kHandlePrivateKey, der.text());
}

HandlePtr publicKey(std::string_view name) {
    HandlePtr handle;
    // The temporary certificate lives until the whole statement ends, so its X509 is still there
    // when the key is taken. X509_get_pubkey gives a reference of its own, which KeyPtr holds.
    require(wrapPublicKey(KeyPtr{X509_get_pubkey(static_cast<X509*>(certificate(name)->object))},
                          outPtr(handle)));
    return handle;
}

std::string pki(std::string_view file) {
    return rig::fixture("pki/" + std::string{file});
}

std::string openssl(const std::string& arguments) {
    const rig::CommandResult result = rig::run("openssl " + arguments);
    if (result.status != 0) throw std::runtime_error("openssl " + arguments + "\n" + result.output);
    return result.output;
}

std::string opensslRefusal(const std::string& arguments) {
    const rig::CommandResult result = rig::run("openssl " + arguments);
    if (result.status == 0) return "";
    // THREAD:error:CODE:LIBRARY:FUNCTION:REASON:FILE:LINE:
    constexpr int kReasonField = 5;
    const auto line = result.output.find(":error:");
    if (line == std::string::npos) return result.output;
    // For an error on the first line rfind gives npos, and adding 1 wraps to 0, the start of the
    // output.
    std::string_view rest = std::string_view{result.output}.substr(result.output.rfind('\n', line) + 1);
    // Each round drops one field and its colon, so "1:error:2:lib:fn:bad key:f.c:3:" becomes "bad
    // key:f.c:3:". Without a colon, npos + 1 is 0 and nothing is dropped.
    for (int field = 0; field < kReasonField; ++field)
        rest.remove_prefix(std::min(rest.size(), rest.find(':') + 1));
    return std::string{rest.substr(0, rest.find(':'))};
}

std::string throughOpenssl(const std::string& arguments, std::string_view input) {
    const rig::TempDir dir;
    // The input goes through a file because a command string cannot carry arbitrary bytes, such as
    // zeros.
    rig::writeFile(dir / "in", input);
    openssl(arguments + " -out " + dir / "out" + " <" + dir / "in");
    return rig::readFile(dir / "out");
}

std::string fromHex(std::string_view hex) {
    return std::string{textOf(hexDecode(hex).value())};
}

std::string toHex(std::string_view bytes) {
    return hexEncode(bytesOf(bytes));
}

}  // namespace vela::test
