// DER put together by hand: the key stores that no tool writes.
#pragma once

#include <string>

#include "toolkit/core/handle.h"

namespace vela::test {

/// One element, of less than 64 KB.
std::string element(int identifier, const std::string& content = {});
std::string sequence(const std::string& content = {});

/// The shape of a ContentInfo, a SafeBag and a CertBag.
std::string typed(const std::string& oidHex, const std::string& value);
std::string dataInfo(const std::string& bytes);

enum BagType { kKeyBag = 1, kShroudedKeyBag, kCertBag, kSecretBag = 5, kSafeContentsBag };

std::string bag(BagType type, const std::string& value);

/// An AuthenticatedSafe with these bags in the clear.
std::string safeOf(const std::string& bags);

/// A PKCS#12 without a MAC.
std::string pkcs12Around(const std::string& authenticatedSafe);

/// What the older key container encrypts of an RSA key.
std::string keyBlockOf(const HandlePtr& key);

// The two layouts of that container, with or without the extra element.
std::string keyContainer(const std::string& encryptedKeyBlock, bool extra = false);
std::string elementContainer(const std::string& wanted, bool extra);

}  // namespace vela::test
