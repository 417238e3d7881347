// Generated templates, with xmlsec1 as the judge of what the engine signs. A failure names its seed, and
// generateTemplate(seed) gives the template again.
//
// VELA_TEMPLATES sets how many templates are made (300), VELA_TEMPLATE_SEED the first seed (1), and
// VELA_TEMPLATE_SECONDS, when it is set, makes them for so long instead.
#include <openssl/sha.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "support/hex.h"
#include "xmldsig/generator.h"
#include "xmldsig/helpers.h"

namespace vela::xmltest {
namespace {

constexpr char kAlteredWord[] = "Amount";
constexpr char kIdOfTwo[] = "an Id of two elements";

std::uint32_t setting(const char* name, std::uint32_t otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10)) : otherwise;
}

/// An entity reference that signing leaves in the text, which xmlsec1 cannot canonicalise.
bool holdsEntityReference(const std::string& xml) {
    const std::string body = xml.substr(std::min(xml.find("]>"), xml.size()));
    return body.find("&t;") != body.npos || body.find("&w;") != body.npos;
}

struct Verdict {
    int code = kOk;
    bool byXmlsec = false;
    std::string fault;  ///< Empty when the engine did right.
    /// The fault is a success that must not be: a text signed or a verdict given that a verifier rejects.
    bool wronglyAccepted = false;
};

/// The digested text with the DigestValues that the template keeps, and the others emptied.
std::string keptOnly(std::string digested, std::uint32_t kept) {
    std::size_t index = 0;
    for (auto at = digested.find("DigestValue>"); at != digested.npos;
         at = digested.find("DigestValue>", at + 1)) {
        const auto tag = digested.rfind('<', at);
        if (digested.compare(tag, 2, "</") == 0) continue;
        const auto end = digested.find('<', at);
        if (!(kept >> (index++ % 32) & 1)) digested.erase(at + std::strlen("DigestValue>"), end - at - 12);
    }
    return digested;
}

Outcome signedByEngine(const GeneratedTemplate& made, const SignOptions& options) {
    if (made.flow == GeneratedTemplate::kOnePass) return sign(made.text, options);
    const Outcome digested = digestPhase(made.text, options);
    if (digested.code != kOk) return digested;
    if (made.flow == GeneratedTemplate::kOutsideSigner) return outsideSignerPhase(digested.xml, options);
    // The first phase fills what the second keeps.
    SignOptions keeping = options;
    keeping.flags = kDsigKeepDigestValues;
    if (made.flow == GeneratedTemplate::kKeptDigests) return sign(keptOnly(digested.xml, made.kept), keeping);
    return signPhase(digested.xml, keeping);
}

/// The text of the first element of this name in the Signature with the Id, spoilt as base64, or kept as
/// base64 with white space in it.
struct Tampered {
    std::string xml;
    bool staysBase64;
};

std::optional<Tampered> tampered(const std::string& xml, std::string_view element, std::uint32_t how) {
    const auto signature = xml.find(" Id=\"S\"");
    const auto tag = xml.find(element, signature);
    const auto start = xml.find('>', tag) + 1;
    const auto end = xml.find('<', start);
    if (signature == xml.npos || tag == xml.npos || end == xml.npos || end - start < 8) return std::nullopt;
    std::string value = xml.substr(start, end - start);
    const auto middle = value.size() / 2;
    bool staysBase64 = false;
    switch (how % 6) {
        case 0: value += value.ends_with('=') ? "AAAA" : "=AAAA"; break;
        case 1: value.erase(value.find_last_not_of('=') + 1); break;
        case 2: value.insert(middle, "!"); break;
        case 3: value.insert(0, "*"); break;
        case 4: value += "="; break;
        default: value.insert(middle, "\n "); staysBase64 = true;
    }
    return Tampered{std::string{xml}.replace(start, end - start, value), staysBase64};
}

/// The other way: what xmlsec1 signs, our verifier accepts until it is altered.
Verdict judgeTheirs(const GeneratedTemplate& made, const rig::TempDir& folder) {
    Verdict verdict{.byXmlsec = true, .fault = {}};
    // It cannot sign every template that the engine may sign, such as one that names an element by xml:id.
    const auto signedByXmlsec = xmlsecSignedIfItCan(made.text, folder);
    if (!signedByXmlsec) return verdict;
    const std::string& theirs = *signedByXmlsec;
    const auto at = theirs.find(kSignedWord);
    if (at == theirs.npos) {
        verdict.fault = "xmlsec1 lost the signed word\n" + theirs;
        return verdict;
    }
    const int code = verify(theirs, {.directory = folder.path()});
    // xmlsec1 digests in the order of the References, and so signs a few that it cannot verify itself.
    if (code != kOk && std::ranges::find(made.outcomes, code) == made.outcomes.end() &&
        xmlsecAccepts(theirs, folder))
        verdict.fault =
            "our verifier refuses what xmlsec1 signed with " + std::to_string(code) + "\n" + theirs;
    const std::string altered = std::string{theirs}.replace(at, std::strlen(kSignedWord), kAlteredWord);
    if (verify(altered, {.directory = folder.path()}) == kOk) {
        verdict.fault = "our verifier accepts what xmlsec1 signed once it is altered\n" + altered;
        verdict.wronglyAccepted = true;
    }
    return verdict;
}

Verdict judgeOurs(const GeneratedTemplate& made, const rig::TempDir& folder) {
    const SignOptions options{.directory = folder.path()};
    const Outcome ours = signedByEngine(made, options);
    Verdict verdict{.code = ours.code, .fault = {}};
    const auto fault = [&](const std::string& what, const std::string& detail = "") {
        verdict.fault = what + "\n" + detail;
        verdict.wronglyAccepted = verdict.wronglyAccepted || ours.code == kOk;
        return verdict;
    };
    if (std::ranges::find(made.outcomes, ours.code) == made.outcomes.end())
        return fault(
            ours.code == kOk ? "signed what must be refused" : "refused with " + std::to_string(ours.code),
            ours.xml);
    if (ours.code != kOk) return verdict;

    const auto at = ours.xml.find(kSignedWord);
    if (at == ours.xml.npos || ours.xml.find(kSignedWord, at + 1) != ours.xml.npos)
        return fault("the signed text is lost or doubled", ours.xml);
    const std::string altered = std::string{ours.xml}.replace(at, std::strlen(kSignedWord), kAlteredWord);

    if (const int code = verify(ours.xml, options); code != kOk)
        return fault("our verifier refuses it with " + std::to_string(code), ours.xml);
    if (const int code = verify(altered, options); code != kDigestMismatch)
        return fault("our verifier answers " + std::to_string(code) + " once it is altered", altered);
    // A DigestValue that is not base64 fails, whatever the SignatureValue says of SignedInfo.
    if (const auto digest = tampered(ours.xml, "DigestValue>", made.tampering / 6);
        digest && !digest->staysBase64 && verify(digest->xml, options) == kOk)
        return fault("our verifier accepts a spoilt DigestValue", digest->xml);
    const auto value = tampered(ours.xml, "SignatureValue>", made.tampering);
    const bool acceptsTampered = value && verify(value->xml, options) == kOk;
    // xmlsec1 learns Ids by the element's name, and refuses a document where two have the same.
    if (holdsEntityReference(ours.xml) || made.holds(kIdOfTwo)) return verdict;
    verdict.byXmlsec = true;
    if (auto accepted = xmlsecAccepts(ours.xml, folder); !accepted)
        return fault("xmlsec1 rejects it", accepted.message());
    if (xmlsecAccepts(altered, folder)) return fault("xmlsec1 accepts it once it is altered", altered);
    // The verifier reads a SignatureValue as strictly as xmlsec1 does, white space aside.
    if (value && acceptsTampered != value->staysBase64 &&
        static_cast<bool>(xmlsecAccepts(value->xml, folder)) == value->staysBase64) {
        verdict.wronglyAccepted = acceptsTampered;
        return fault(acceptsTampered ? "our verifier accepts a spoilt SignatureValue"
                                     : "our verifier refuses a SignatureValue with white space",
                     value->xml);
    }
    return verdict;
}

Verdict judge(const GeneratedTemplate& made) {
    const rig::TempDir folder;
    const Verdict ours = judgeOurs(made, folder);
    // xmlsec1 neither expands entities nor applies a DTD's defaults when it signs, where we do as XML says.
    // Nor is it told of ID, which not every verifier reads.
    const bool readAlike = !holdsEntityReference(made.text) && !made.holds("attribute defaults") &&
                           !made.holds(kIdOfTwo) && !made.holds("Id by ID");
    const bool wellFormed = std::ranges::find(made.outcomes, kOk) != made.outcomes.end();
    if (!ours.fault.empty() || !readAlike || !wellFormed) return ours;
    Verdict theirs = judgeTheirs(made, folder);
    theirs.code = ours.code;
    return theirs;
}

struct Tally {
    int templates = 0;
    int byXmlsec = 0;
    std::map<int, int> codes;
    std::map<std::string, std::pair<int, int>> kinds;  ///< Templates and faults.
    int faults = 0;
    int wronglyAccepted = 0;

    void add(const GeneratedTemplate& made, const Verdict& verdict) {
        ++templates;
        byXmlsec += verdict.byXmlsec;
        ++codes[verdict.code];
        faults += !verdict.fault.empty();
        wronglyAccepted += verdict.wronglyAccepted;
        for (const std::string& kind : made.kinds) {
            ++kinds[kind].first;
            kinds[kind].second += !verdict.fault.empty();
        }
    }

    void print(std::ostream& out) const {
        out << templates << " templates, " << faults << " faults (" << wronglyAccepted
            << " of them successes that must not be); " << byXmlsec << " judged by xmlsec1; codes:";
        for (const auto& [code, count] : codes) out << " " << code << " x" << count;
        out << "\n";
        for (const auto& [kind, counts] : kinds)
            out << "  " << kind << ": " << counts.first << " templates, " << counts.second << " faults\n";
    }
};

TEST(GeneratedTemplates, WhatIsSignedVerifiesUntilItsTextIsAltered) {
    const std::uint32_t first = setting("VELA_TEMPLATE_SEED", 1);
    const std::uint32_t count = setting("VELA_TEMPLATES", 300);
    const auto seconds = std::chrono::seconds{setting("VELA_TEMPLATE_SECONDS", 0)};
    const auto end = std::chrono::steady_clock::now() + seconds;
    const auto goOn = [&](std::uint32_t made) {
        return seconds.count() ? std::chrono::steady_clock::now() < end : made < count;
    };

    Tally tally;
    for (std::uint32_t seed = first; goOn(seed - first); ++seed) {
        const GeneratedTemplate made = generateTemplate(seed);
        const Verdict verdict = judge(made);
        tally.add(made, verdict);
        if (!verdict.fault.empty()) {
            std::cout << "seed " << seed << (verdict.wronglyAccepted ? " [wrong success]" : "") << ": "
                      << verdict.fault.substr(0, verdict.fault.find('\n')) << " [";
            for (const std::string& kind : made.kinds) std::cout << kind << ";";
            std::cout << "]\n";
        }
        if (!verdict.fault.empty() && tally.faults <= 20) {
            ADD_FAILURE() << "seed " << seed << ": " << verdict.fault << "\nThe template:\n" << made.text;
        }
    }
    std::cout << "From seed " << first << ": ";
    tally.print(std::cout);
    EXPECT_EQ(tally.faults, 0);
}

// The first seeds already draw every part of the grammar, every way of bending it, and every rule that a
// mend must keep to; the long runs draw them many times over.
TEST(GeneratedTemplates, DrawWhatTheJudgeIsToSee) {
    std::set<std::string> drawn;
    for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
        for (const std::string& kind : generateTemplate(seed, Drawing::kKindsOnly).kinds) drawn.insert(kind);
    }
    std::vector<std::string> expected = {"one pass",
                                         "two phases",
                                         "outside signer",
                                         "kept digests",
                                         "DigestValues filled",
                                         "look-alike Signatures",
                                         "the signed word in a look-alike",
                                         "elements named Signature",
                                         "Id by Id",
                                         "Id by id",
                                         "Id by ID",
                                         "Id by xml:id",
                                         "Id by ref",
                                         "an Id of two elements",
                                         "Manifest",
                                         "SignatureProperties",
                                         "URI \"#o\" of an Object",
                                         "Reference to the KeyInfo",
                                         "Reference to a part of the Signature",
                                         "Reference to what signing writes last",
                                         "Reference with another prefix",
                                         "Reference to an Id that is no XML name",
                                         "X509Data in the KeyInfo",
                                         "an X509Data value that is not base64",
                                         "an external parameter entity",
                                         "outside the grammar",
                                         "another encoding, ASCII only",
                                         "another encoding, bytes above 0x7F",
                                         "Big5",
                                         "GB2312",
                                         "UTF-8"};
    for (const char* bent :
         {"a foreign element", "an unknown element", "text", "a part doubled", "a part missing", "an Id",
          "another prefix", "Transforms empty", "a part out of place", "SignedInfo without a Reference",
          "an attribute of another namespace"})
        expected.push_back(std::string{"bent: "} + bent);
    for (const char* element :
         {"Signature", "SignedInfo", "CanonicalizationMethod", "SignatureMethod", "Reference", "Transforms",
          "Transform", "DigestMethod", "DigestValue", "SignatureValue", "KeyInfo", "Object", "Manifest"})
        expected.push_back(std::string{"bent in "} + element);
    for (const char* encoding :
         {"ISO-8859-1", "windows-1252", "Shift_JIS", "EUC-KR", "GBK", "x-unknown-8bit"})
        expected.push_back(encoding);
    for (const std::string& kind : expected) EXPECT_TRUE(drawn.contains(kind)) << kind;
}

// A seed names the same template on every platform, so that a failure can be replayed anywhere.
TEST(GeneratedTemplates, AreTheSameOnEveryPlatform) {
    std::string all;
    for (std::uint32_t seed = 1; seed <= 50; ++seed) all += generateTemplate(seed).text;
    std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
    SHA256(bytesOf(all).data(), all.size(), digest.data());
    // It changes with the generator, and only so.
    EXPECT_EQ(hexEncode(digest), "1B8A6B270E38BDAFD8F67F90F8668FD17DD187098771895F9C6BC229BDB02EC7");
}

}  // namespace
}  // namespace vela::xmltest
