// Templates, crypto callbacks made of OpenSSL and the fixtures' keys, and xmlsec1 as the other party.
#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rig/files.h"
#include "support/bytes.h"
#include "xmldsig/xmldsig.h"

namespace vela::xmltest {

using testing::HasSubstr;
using testing::Not;

// Identifiers, spelt apart from the engine's own tables.
inline const std::string kDsig = "http://www.w3.org/2000/09/xmldsig#";
inline const std::string kMore = "http://www.w3.org/2001/04/xmldsig-more#";
inline const std::string kXmlEnc = "http://www.w3.org/2001/04/xmlenc#";
inline const std::string kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline const std::string kWithComments = kC14n + "#WithComments";
inline const std::string kEnveloped = kDsig + "enveloped-signature";
inline const std::string kSha256 = kXmlEnc + "sha256";

std::string replaced(std::string text, std::string_view from, std::string_view to);

/// What lies between the first `opening` and the next `closing`.
std::string between(const std::string& text, std::string_view opening, std::string_view closing);

std::string reference(const std::string& uri, const std::vector<std::string>& transforms = {},
                      const std::string& digest = kSha256);

/// A template with the prefix "ds". `tail` follows its SignatureValue.
std::string signature(const std::string& references, const std::string& tail = "",
                      const std::string& id = "S");

std::string unprefixed(const std::string& signature);

/// A document that holds `body` and then a template over all of it.
std::string enveloping(const std::string& body);

std::string declaration(const std::string& encoding);

/// UTF-8 text in another encoding, by the iconv command.
std::string inEncoding(const std::string& text, const std::string& encoding);

/// They sign with the key "rsa", and verify with that key or with another.
extern const DsigCryptoCallbacks kCrypto;
extern const DsigCryptoCallbacks kOtherKey;

/// What this thread's `digest` and `sign` slots were given.
struct CryptoCalls {
    std::vector<std::string> digested;
    std::vector<std::string> signedData;
};
CryptoCalls& calls();

/// The handle that a constructor makes.
template <class Constructor, class... Arguments>
DsigPtr make(Constructor constructor, Arguments... arguments) {
    DsigHandle* handle = nullptr;
    EXPECT_EQ(constructor(arguments..., &handle), kOk);
    return DsigPtr{handle};
}

/// A list of one, for the length of the full expression.
struct One {
    explicit One(const DsigPtr& owner) : handle(owner.get()) {}
    operator DsigHandleArray() const { return &handle; }
    DsigHandle* handle;
};

DsigPtr load(const std::string& text, int flags = 0);
DsigPtr sourceOf(const std::string& text);
/// It holds the certificate "rsa".
DsigPtr signerKeyInfo(const char* id = nullptr);
std::string outputOf(const DsigPtr& context);

struct Outcome {
    int code;
    std::string xml;
};

struct SignOptions {
    std::string id = "S";
    int flags = 0;
    std::string directory = ".";
    const DsigCryptoCallbacks* callbacks = &kCrypto;
    const char* keyInfoId = nullptr;  ///< Of the KeyInfo that the signing operations write.
    bool writesKeyInfo = true;        ///< Whether they write one, or sign the template's.
    /// When set, it receives what XmlDsig_CheckTemplate says of the document before the operation runs on it.
    int* checked = nullptr;
};

// These go the control's way: strip the DOCTYPE, run the engine, put the DOCTYPE back.
Outcome sign(const std::string& text, const SignOptions& options = {});
Outcome digestPhase(const std::string& text, const SignOptions& options = {});
Outcome signPhase(const std::string& text, const SignOptions& options = {});
/// The second phase as an outside signer makes it, over rsa-sha256.
Outcome outsideSignerPhase(const std::string& text, const SignOptions& options = {});

int verify(const std::string& text, const SignOptions& options = {});

/// Whether xmlsec1, run in the folder, accepts the Signature, its certificate and every Reference.
testing::AssertionResult xmlsecAccepts(const std::string& text, const rig::TempDir& folder = {},
                                       const std::string& id = "S");
std::string xmlsecSigned(const std::string& text, const rig::TempDir& folder = {});
/// Nothing when xmlsec1 cannot, as for an Id that it is not told of.
std::optional<std::string> xmlsecSignedIfItCan(const std::string& text, const rig::TempDir& folder);

}  // namespace vela::xmltest
