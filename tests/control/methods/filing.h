// XML templates to order.
#pragma once

#include <string>
#include <string_view>

#include "rig/browser/value.h"
#include "support/code_page.h"
#include "support/wide.h"

namespace vela::test {

// The three namespace strings are joined with short names to make algorithm identifiers, so each
// must keep its closing '#': kEnc + "sha256" is only right with it.
inline const std::string kDsig = "http://www.w3.org/2000/09/xmldsig#";
inline const std::string kMore = "http://www.w3.org/2001/04/xmldsig-more#";
inline const std::string kEnc = "http://www.w3.org/2001/04/xmlenc#";

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// expanded again: "a" to "aa" in "aa" gives "aaaa". `from` must not be empty, as it would match at
// every position and the loop would not end.
inline std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != text.npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/// A filing with an unsigned Signature "sig". '@' stands for the prefix.
struct Template {
    std::string uri{};
    std::string encoding = "UTF-8";
    std::string prefix{};
    std::string digest = kEnc + "sha256";
    std::string method = kMore + "rsa-sha256";
    // When set, SignedInfo refers to "#list" and the Reference to the data moves into the
    // Manifest, so the signature covers the data's digest at one remove.
    bool inManifest = false;
    std::string note = "中文";
    std::string doctype{};
    std::string furtherParts{};

    std::string reference(const std::string& target, bool enveloped) const {
        const std::string transforms =
            "<@Transforms><@Transform Algorithm='" + kDsig + "enveloped-signature'/></@Transforms>";
        return "<@Reference URI='" + target + "'>" + (enveloped ? transforms : "") +
               "<@DigestMethod Algorithm='" + digest + "'/><@DigestValue/></@Reference>\n";
    }

    std::string text() const {
        // An empty URI and "#all" both take in the Signature itself, which the transform then cuts
        // out. "#tax" and an attachment lie outside it and need none.
        const std::string data = reference(uri, uri.empty() || uri == "#all");
        const std::string signature =
            "<@Signature xmlns" + (prefix.empty() ? "" : ":" + prefix) + "='" + kDsig +
            "' Id='sig'>\n<@SignedInfo>\n" +
            "<@CanonicalizationMethod Algorithm='http://www.w3.org/TR/2001/REC-xml-c14n-20010315'/>\n" +
            "<@SignatureMethod Algorithm='" + method + "'/>\n" +
            (inManifest ? reference("#list", false) : data) + "</@SignedInfo>\n<@SignatureValue/>\n" +
            (inManifest ? "<@Object><@Manifest Id='list'>" + data + "</@Manifest></@Object>" : "") +
            "</@Signature>";
        // Only the signature is searched for '@', so one in the note or in furtherParts stays.
        // With the prefix "ds", "<@Reference" becomes "<ds:Reference"; with none, "<Reference".
        return "<?xml version='1.0' encoding='" + encoding + "'?>\n" + doctype +
               "<filing Id='all'>\n  <part Id='tax' note='" + note + "'>" + note + " owed: 100</part>\n  " +
               furtherParts + replaced(signature, "@", prefix.empty() ? "" : prefix + ":") + "\n</filing>\n";
    }

    /// A text in the template's encoding.
    std::string encode(const std::string& utf8) const {
        const unsigned codePage = encoding == "Big5"     ? kCodePageBig5
                                  : encoding == "GB2312" ? kCodePageGb2312
                                                         : kCodePageUtf8;
        return fromWideExactly(codePage, asUtf16(rig::widen(utf8).c_str())).value();
    }
};

}  // namespace vela::test
