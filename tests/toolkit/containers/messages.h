// What the tests of signed and enveloped data share. Names such as "rsa" are those of the fixtures.
#pragma once

#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "toolkit/helpers.h"

namespace vela::test {

/// It has what text processing would change: both kinds of line end, and a NUL.
inline constexpr std::string_view kContent{"one\ntwo\r\n\0\xFF and more than a block", 33};

/// Signs with the fixture's certificate and key, which must succeed.
HandlePtr sign(std::string_view signer, int flags, int hashFlags, const HandlePtr& store = nullptr,
               std::string_view content = kContent);

/// A store with these certificates.
HandlePtr storeOf(std::initializer_list<std::string_view> names, const std::string& crls = "");

PKCS7* messageOf(const HandlePtr& handle);
PKCS7_SIGNER_INFO* firstSigner(const HandlePtr& handle);

/// The DER of the message's certificates, or of these fixtures, one after another.
std::string certificatesIn(const HandlePtr& handle);
std::string certificatesNamed(std::initializer_list<std::string_view> names);

/// What `openssl cms ARGUMENTS` writes for the input. `detached` is the content of a detached signature.
std::string cms(const std::string& arguments, std::string_view input, std::string_view detached = {});

/// The DER that the `openssl` command makes of kContent.
std::string opensslSign(std::string_view signer, const std::string& options = "-nodetach");
std::string opensslEncrypt(std::string_view recipient, const std::string& options = "-aes256");

/// The content that the `openssl` command finds, once it has verified the message up to the root, or opened
/// it.
std::string opensslVerify(std::string_view der, std::string_view detached = {});
std::string opensslDecrypt(std::string_view der, std::string_view recipient);

/// Whether the DER has these bytes somewhere.
bool holdsHex(std::string_view der, std::string_view hex);

}  // namespace vela::test
