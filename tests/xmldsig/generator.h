// Templates made from a seed, each with a different mix of the markup that signing must carry through:
// namespaces declared and undeclared at every level, inherited xml:lang and xml:space, a DTD's defaults,
// entities and ID attributes, xml:id, CDATA, comments and processing instructions, characters beyond the BMP,
// declared encodings of every kind, and the Signature at any depth, with or without a prefix, over the whole
// document or an element. The Signature is drawn from XML-Signature's grammar and then bent: foreign and
// unknown elements at any place, parts doubled or missing, other prefixes for its namespace, Ids on its parts
// and References to them, Manifests, and elements named Signature that are none.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vela::xmltest {

/// The one text node that a template signs and that a tamperer alters. It stands nowhere else.
inline constexpr char kSignedWord[] = "amount";

struct GeneratedTemplate {
    std::uint32_t seed;
    std::string text;  ///< In its encoding, with the declaration that names it.
    /// The codes that signing may answer; 0 is among them when it must sign. The Signature's Id is "S".
    std::vector<int> outcomes;
    enum Flow {
        kOnePass,
        kTwoPhases,      ///< The digests first, then the signature, as the phase-two flow does.
        kOutsideSigner,  ///< The digests first, then a signature made elsewhere over SignedInfo.
        kKeptDigests,    ///< The digests first, some emptied again, then one pass that keeps the rest.
    } flow;
    /// For kKeptDigests: bit i set keeps the i-th DigestValue of the digested text.
    std::uint32_t kept = 0;
    /// Which way to spoil the signed SignatureValue's base64 for the verifier.
    std::uint32_t tampering = 0;
    std::vector<std::string> kinds;  ///< Names of what it holds, to group the failures by.

    bool holds(std::string_view kind) const { return std::ranges::find(kinds, kind) != kinds.end(); }
};

enum class Drawing {
    kText,
    kKindsOnly,  ///< The text is left in UTF-8, which is quicker.
};

/// The same seed gives the same template, on every platform.
GeneratedTemplate generateTemplate(std::uint32_t seed, Drawing drawing = Drawing::kText);

}  // namespace vela::xmltest
