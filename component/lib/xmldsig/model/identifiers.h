// The URIs and element names that the engine's codes stand for.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "xmldsig/model/codes.h"

namespace vela {

// One row of the tables below. The text is a borrowed literal, and neither field has to be unique
// in a table: both lookups scan from the front, so the first matching row wins.
struct Identifier {
    int code;
    const char* text;
};

using Identifiers = std::span<const Identifier>;

// Compares the whole text, case included: with kDigestMethods, the URI ending in #sha1 gives
// kDsigSha1, and the same URI ending in #SHA1 gives nothing. The empty result lets readCode return
// the error its caller chose.
inline std::optional<int> codeOf(Identifiers table, std::string_view text) {
    for (const Identifier& each : table) {
        if (each.text == text) return each.code;
    }
    return std::nullopt;
}

/// The first identifier of the code, or NULL.
inline const char* identifierOf(Identifiers table, int code) {
    for (const Identifier& each : table) {
        if (each.code == code) return each.text;
    }
    return nullptr;
}

inline constexpr char kDsigNamespace[] = "http://www.w3.org/2000/09/xmldsig#";

inline constexpr std::array kCanonicalizationMethods{
    Identifier{kDsigC14n, "http://www.w3.org/TR/2001/REC-xml-c14n-20010315"},
    Identifier{kDsigC14nWithComments, "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments"},
};

// The rsa-sha256 URI is also in kDigestMethods, where it means kDsigSha256 and not kDsigRsaSha256,
// so a lookup needs the table that fits the element being read.
inline constexpr std::array kSignatureMethods{
    Identifier{kDsigDsaSha1, "http://www.w3.org/2000/09/xmldsig#dsa-sha1"},
    Identifier{kDsigRsaSha1, "http://www.w3.org/2000/09/xmldsig#rsa-sha1"},
    Identifier{kDsigRsaMd5, "http://www.w3.org/2001/04/xmldsig-more#rsa-md5"},
    Identifier{kDsigRsaSha256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"},
    Identifier{kDsigRsaSha384, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha384"},
    Identifier{kDsigRsaSha512, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512"},
};

// kDsigSha256 has two rows, and their order matters. Both URIs are read as that code, but
// identifierOf stops at the first, so the xmlenc URI is the one it gives back. With the rows
// swapped it would give the signature method's URI.
inline constexpr std::array kDigestMethods{
    Identifier{kDsigSha1, "http://www.w3.org/2000/09/xmldsig#sha1"},
    Identifier{kDsigSha224, "http://www.w3.org/2001/04/xmldsig-more#sha224"},
    Identifier{kDsigSha256, "http://www.w3.org/2001/04/xmlenc#sha256"},
    // A signature method, which some templates give as their digest method.
    Identifier{kDsigSha256, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256"},
    Identifier{kDsigSha384, "http://www.w3.org/2001/04/xmldsig-more#sha384"},
    Identifier{kDsigSha512, "http://www.w3.org/2001/04/xmlenc#sha512"},
};

inline constexpr std::array kTransforms{
    kCanonicalizationMethods[0],
    kCanonicalizationMethods[1],
    Identifier{kDsigEnveloped, "http://www.w3.org/2000/09/xmldsig#enveloped-signature"},
    Identifier{kDsigXPath, "http://www.w3.org/TR/1999/REC-xpath-19991116"},
    Identifier{kDsigXslt, "http://www.w3.org/TR/1999/REC-xslt-19991116"},
    Identifier{kDsigBase64, "http://www.w3.org/2000/09/xmldsig#base64"},
};

inline constexpr std::array kReferenceTypes{
    Identifier{kDsigToManifest, "http://www.w3.org/2000/09/xmldsig#Manifest"},
    Identifier{kDsigToObject, "http://www.w3.org/2000/09/xmldsig#Object"},
};

inline constexpr std::array kRetrievalTypes{
    Identifier{kDsigRetrieveDsaKeyValue, "http://www.w3.org/2000/09/xmldsig#DSAKeyValue"},
    Identifier{kDsigRetrieveRsaKeyValue, "http://www.w3.org/2000/09/xmldsig#RSAKeyValue"},
    Identifier{kDsigRetrieveX509Data, "http://www.w3.org/2000/09/xmldsig#X509Data"},
    Identifier{kDsigRetrievePgpData, "http://www.w3.org/2000/09/xmldsig#PGPData"},
    Identifier{kDsigRetrieveSpkiData, "http://www.w3.org/2000/09/xmldsig#SPKIData"},
    Identifier{kDsigRetrieveMgmtData, "http://www.w3.org/2000/09/xmldsig#MgmtData"},
};

// Element names, not URIs. dsigReadX509Items walks this table, so a row added here is read too,
// and the order of the rows becomes the order of the items.
inline constexpr std::array kX509Items{
    Identifier{kDsigX509Ski, "X509SKI"},
    Identifier{kDsigX509SubjectName, "X509SubjectName"},
    Identifier{kDsigX509Certificate, "X509Certificate"},
    Identifier{kDsigX509Crl, "X509CRL"},
};

/// Whether a verifier decodes the item's text as base64, and refuses the Signature when it is not strictly
/// so.
inline bool isBase64X509Item(int kind) {
    // Any other code gives true, so a new kind that holds plain text has to be excluded here, or
    // reading it fails with kXmlError.
    return kind != kDsigX509SubjectName;
}

}  // namespace vela
