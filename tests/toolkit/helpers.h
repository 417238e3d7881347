// What the toolkit's tests share. A failure throws, which fails the test.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/core/handle.h"

namespace vela::test {

/// For a step that is not the one under test.
void require(int result);

/// A handle of the type, decoded from DER, or from text with kDecodeText.
HandlePtr decode(int type, std::string_view data, int flags = 0);

/// The handle's DER.
std::string derOf(const HandlePtr& handle);

/// The fixture pki/NAME, such as "rsa" or "ec256", as a handle.
HandlePtr certificate(std::string_view name);
HandlePtr privateKey(std::string_view name);
HandlePtr publicKey(std::string_view name);

/// The path of the fixture pki/FILE, such as "rsa.pem".
std::string pki(std::string_view file);

/// The output of `openssl ARGUMENTS`, which must succeed.
std::string openssl(const std::string& arguments);

/// What `openssl ARGUMENTS` says: "" when it succeeds, else the reason of the first error that it prints in
/// OpenSSL's form, such as "wrong public key type", or its whole output when it prints none.
std::string opensslRefusal(const std::string& arguments);

/// What `openssl ARGUMENTS` writes to its `-out` file, given this standard input.
std::string throughOpenssl(const std::string& arguments, std::string_view input);

std::string fromHex(std::string_view hex);
std::string toHex(std::string_view bytes);

}  // namespace vela::test
