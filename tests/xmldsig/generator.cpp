#include "xmldsig/generator.h"

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <span>
#include <variant>

#include "xmldsig/helpers.h"

namespace vela::xmltest {
namespace {

/// Stands for a byte that no encoding has, until the text is in its encoding.
constexpr std::string_view kInvalidByte = "@invalid@";

/// Draws by the remainder alone, which every standard library computes alike.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : random_(seed) {}

    std::size_t below(std::size_t count) { return random_() % count; }
    /// True once in `times`.
    bool oneIn(std::size_t times) { return below(times) == 0; }

    template <class T, std::size_t Extent>
    const T& anyOf(std::span<T, Extent> items) {
        return items[below(items.size())];
    }
    const char* anyOf(std::initializer_list<const char*> items) {
        return anyOf(std::span{items.begin(), items.size()});
    }

private:
    std::minstd_rand random_;
};

/// What each encoding can hold as characters; any other character is written as a reference.
struct Encoding {
    const char* name;  ///< For the declaration and for iconv; none for UTF-8 without a declaration.
    std::vector<const char*> words;
    const char* elementName;
};

const Encoding kEncodings[] = {
    {nullptr, {"王小明", "é", "😀", "體简"}, "名"},
    {"UTF-8", {"王小明", "é", "😀", "體简"}, "名"},
    // The second byte of most of these characters is '\', ']' or '['.
    {"Big5", {"許功蓋", "王小明～‧", "也久", "餐"}, "許"},
    {"GB2312", {"简体中文", "王小明", "测试"}, "简"},
};

struct Element;
using Item = std::variant<std::string, std::unique_ptr<Element>>;

struct Element {
    std::string name;
    std::string attributes;
    std::string id;
    std::vector<Item> content;
    Element* parent = nullptr;
    bool holdsSignature = false;
    /// Whether unprefixed names in its content are in a namespace.
    bool inDefaultNamespace = false;
};

struct Prefix {
    std::string name;
    std::string uri;
};

class Generator {
public:
    explicit Generator(std::uint32_t seed)
        : dice_(seed), encoding_(kEncodings[dice_.below(std::size(kEncodings))]) {
        made_.seed = seed;
    }

    GeneratedTemplate make() {
        made_.flow = static_cast<GeneratedTemplate::Flow>(dice_.below(3));
        note(std::array{"one pass", "two phases", "outside signer"}[made_.flow]);
        prepareDoctype();
        std::vector<Prefix> prefixes;
        root_ = element(nullptr, 0, false, prefixes);
        placeSignature();
        placeSignedWord();
        if (!mustRefuse_) made_.outcomes.push_back(0);
        // One draw after another: the operands of + may be evaluated in any order.
        made_.text = prolog();
        made_.text += serialized(*root_);
        made_.text += epilog();
        if (encoding_.name) {
            made_.text = declaration(encoding_.name) + made_.text;
            if (std::string_view{encoding_.name} != "UTF-8")
                made_.text = inEncoding(made_.text, encoding_.name);
            note(encoding_.name);
        }
        // GB2312 has no 0x98 0x8D, which its Windows code page reads as a character.
        const bool gb2312 = encoding_.name && std::string_view{encoding_.name} == "GB2312";
        if (const auto at = made_.text.find(kInvalidByte); at != made_.text.npos)
            made_.text.replace(at, kInvalidByte.size(), gb2312 && dice_.oneIn(2) ? "\x98\x8D" : "\xFF");
        return std::move(made_);
    }

private:
    void note(const std::string& kind) {
        if (std::ranges::find(made_.kinds, kind) == made_.kinds.end()) made_.kinds.push_back(kind);
    }

    /// The template is faulty, and signing it must fail.
    void mustRefuseWith(int code) {
        mustRefuse_ = true;
        mayRefuseWith(code);
    }

    /// Signing may fail, as the readers need not read what the template has.
    void mayRefuseWith(int code) {
        if (std::ranges::find(made_.outcomes, code) == made_.outcomes.end()) made_.outcomes.push_back(code);
    }

    std::string word() { return dice_.anyOf(std::span{encoding_.words}); }

    // The DTD.

    void prepareDoctype() {
        if (!dice_.oneIn(3)) return;
        doctype_ = true;
        entities_ = !dice_.oneIn(3);
        defaults_ = dice_.oneIn(2);
        commentFirst_ = dice_.oneIn(4);
        note("DOCTYPE");
        if (defaults_) note("attribute defaults");
    }

    std::string doctypeOf(const std::string& rootName) {
        std::string subset = "<!ELEMENT " + rootName + " ANY>\n<!-- it's > -->\n";
        if (entities_) subset += "<!ENTITY t \"" + word() + " &#x1F600;&lt;\"><!ENTITY w \"<em>x</em>\">\n";
        if (defaults_)
            subset +=
                "<!ATTLIST part rate CDATA \"5%\" list NMTOKENS #IMPLIED>\n<!ATTLIST em lang CDATA \"zh\">";
        return "<!DOCTYPE " + rootName + " [\n" + subset + "]>\n";
    }

    /// An entity in the content: the DOCTYPE that declares it must reach the parser.
    std::string entity(bool inAttribute) {
        usesEntities_ = true;
        if (inAttribute || dice_.oneIn(2)) return "&t;";
        // The parser reads an entity's elements apart from the namespaces around them.
        if (inDefaultNamespace_) {
            note("an entity's element in a default namespace");
            mayRefuseWith(kXmlError);
        }
        return "&w;";
    }

    // The content.

    std::string escapes() {
        return dice_.anyOf({"a\r\nb", "&#13;&#10;", "&lt;&amp;&gt;", "]]&gt;", "\"'\t", "&#x1F600;",
                            "&#x5803;", "&#xB7;", " \n "});
    }

    std::string text(bool allowEntities = true) {
        std::string out = dice_.oneIn(2) ? word() : " ";
        if (dice_.oneIn(2)) out += escapes();
        if (allowEntities && entities_ && dice_.oneIn(3)) out += entity(false);
        if (!invalid_ && dice_.oneIn(60)) {
            invalid_ = true;
            out += kInvalidByte;
            note("a byte invalid in the encoding");
            mustRefuseWith(kXmlError);
        }
        return out;
    }

    std::string other() {
        switch (dice_.below(4)) {
            case 0: note("CDATA"); return "<![CDATA[<&>" + word() + "]]]]><![CDATA[>]]>";
            case 1: note("comments"); return "<!-- " + word() + " - -->";
            case 2: note("PIs"); return "<?pi " + word() + "\r\n?>";
            default: return "<!--a--><?b?>";
        }
    }

    /// What can stand where an element's name or its namespace is read as a Signature, and is not one.
    std::string decoy() {
        note("elements named Signature");
        switch (dice_.below(3)) {
            case 0: return "<Signature xmlns=\"urn:b\"><SignedInfo>" + word() + "</SignedInfo></Signature>";
            case 1: return "<signature>" + word() + "</signature>";
            default: return "<x:SignedInfo xmlns:x=\"" + kDsig + "\">" + word() + "</x:SignedInfo>";
        }
    }

    std::string attributeValue() {
        std::string value = dice_.oneIn(2) ? word() : "v";
        if (dice_.oneIn(3))
            value += dice_.anyOf({"&#9;&#10;&#13;", "&lt;&quot;", "\t\r\n", "&#x1F600;", "'"});
        if (entities_ && dice_.oneIn(4)) value += entity(true);
        return value;
    }

    /// An identified element stays in no namespace, as xmlsec1 learns Ids by the element's name.
    std::string namespaceDeclarations(bool identified, std::vector<Prefix>& prefixes, bool& inDefault) {
        std::string out;
        if (identified && inDefault) {
            out += " xmlns=\"\"";
            inDefault = false;
        } else if (!identified && dice_.oneIn(4)) {
            const bool declare = !inDefault || dice_.oneIn(2);
            out += declare ? " xmlns=\"urn:d" + std::to_string(dice_.below(3)) + "\"" : " xmlns=\"\"";
            inDefault = declare;
            note(declare ? "default namespace" : "default namespace undeclared");
        }
        if (dice_.oneIn(4)) {
            const std::string name = dice_.anyOf({"p", "q", "ds"});
            const std::string uri = "urn:" + name + std::to_string(dice_.below(3));
            std::erase_if(prefixes, [&](const Prefix& each) { return each.name == name; });
            prefixes.push_back({name, uri});
            out += " xmlns:" + name + "=\"" + uri + "\"";
            note("prefixes");
        }
        return out;
    }

    std::unique_ptr<Element> element(Element* parent, int depth, bool inDefault,
                                     std::vector<Prefix> prefixes) {
        auto made = std::make_unique<Element>();
        made->parent = parent;
        const bool identified = parent == nullptr || dice_.oneIn(3);
        std::string attributes = namespaceDeclarations(identified, prefixes, inDefault);
        made->inDefaultNamespace = inDefault;
        if (identified) {
            made->name = parent ? "part" : "doc";
            made->id = "i" + std::to_string(++ids_);
            attributes += " Id=\"" + made->id + "\"";
        } else if (!prefixes.empty() && dice_.oneIn(3)) {
            const std::string prefix = dice_.anyOf(std::span<const Prefix>{prefixes}).name;
            made->name = prefix + ":" + dice_.anyOf({"part", "em", "item"});
        } else if (dice_.oneIn(40)) {
            made->name = "u:item";
            note("prefix undeclared");
            mustRefuseWith(kXmlError);
        } else {
            made->name = dice_.oneIn(4) ? encoding_.elementName : dice_.anyOf({"em", "item", "part"});
        }
        if (dice_.oneIn(4)) {
            attributes += std::string{" xml:lang=\""} + dice_.anyOf({"zh-TW", "en", ""}) + "\"";
            note("xml:lang");
        }
        if (dice_.oneIn(5)) {
            attributes += std::string{" xml:space=\""} + dice_.anyOf({"preserve", "default"}) + "\"";
            note("xml:space");
        }
        if (dice_.oneIn(3)) attributes += " b=\"" + attributeValue() + "\"";
        if (!prefixes.empty() && dice_.oneIn(4))
            attributes += " " + prefixes.back().name + ":a=\"" + attributeValue() + "\"";
        made->attributes = attributes;

        const std::size_t items = dice_.below(depth < 3 ? 5 : 3);
        for (std::size_t i = 0; i < items; ++i) {
            if (depth < 4 && dice_.oneIn(2)) {
                made->content.emplace_back(element(made.get(), depth + 1, inDefault, prefixes));
            } else if (dice_.oneIn(3)) {
                made->content.emplace_back(other());
            } else if (dice_.oneIn(12)) {
                made->content.emplace_back(decoy());
            } else {
                inDefaultNamespace_ = inDefault;
                made->content.emplace_back(text());
            }
        }
        return made;
    }

    // The Signature.

    void collect(Element& from, std::vector<Element*>& all) {
        all.push_back(&from);
        for (Item& item : from.content) {
            if (auto* child = std::get_if<std::unique_ptr<Element>>(&item)) collect(**child, all);
        }
    }

    std::string algorithm(const std::string& element, const std::string& identifier) {
        return "<" + dsig_ + element + " Algorithm=\"" + identifier + "\"/>";
    }

    std::string reference(const std::string& uri, bool enveloped, const std::string& prefix) {
        const std::string p = prefix;
        std::string transforms;
        if (enveloped) transforms += "<" + p + "Transform Algorithm=\"" + kEnveloped + "\"/>";
        if (dice_.oneIn(3))
            transforms +=
                "<" + p + "Transform Algorithm=\"" + (dice_.oneIn(2) ? kC14n : kWithComments) + "\"/>";
        if (!transforms.empty()) transforms = "<" + p + "Transforms>" + transforms + "</" + p + "Transforms>";
        const std::string digest = dice_.oneIn(2) ? kSha256 : kDsig + "sha1";
        const std::string declaration =
            p == dsig_ ? ""
                       : " xmlns" + (p.empty() ? "" : ":" + p.substr(0, p.size() - 1)) + "=\"" + kDsig + "\"";
        return "<" + p + "Reference" + declaration + " URI=\"" + uri + "\">" + transforms + "<" + p +
               "DigestMethod Algorithm=\"" + digest + "\"/><" + p + "DigestValue>" + staleDigest_ + "</" + p +
               "DigestValue></" + p + "Reference>\n";
    }

    /// Another prefix for the same namespace, which a reader that goes by prefixes would miss.
    std::string referencePrefix() {
        if (!dice_.oneIn(12)) return dsig_;
        note("Reference with another prefix");
        mayRefuseWith(kXmlError);
        return dsig_.empty() ? "dsig:" : dice_.anyOf({"", "dsig:"});
    }

    void placeSignature() {
        std::vector<Element*> all;
        collect(*root_, all);
        Element& holder = *all[dice_.below(all.size())];
        for (Element* at = &holder; at; at = at->parent) at->holdsSignature = true;
        dsig_ = dice_.oneIn(2) ? "ds:" : "";
        note(dsig_.empty() ? "Signature unprefixed" : "Signature prefixed");
        if (&holder != root_.get()) note("Signature deeper");

        // As in a document that was signed before: signing in one pass computes every digest anew.
        if (dice_.oneIn(5)) {
            staleDigest_ = "AAAAAAAAAAAAAAAAAAAAAAAAAAA=";
            note("DigestValues filled");
        }
        std::string references;
        const bool whole = dice_.oneIn(2);
        if (whole) {
            references += reference("", true, referencePrefix());
            note("URI \"\"");
        }
        std::vector<Element*> identified;
        std::ranges::copy_if(all, std::back_inserter(identified),
                             [](Element* each) { return !each->id.empty(); });
        if (!whole || dice_.oneIn(2)) {
            Element& target = *identified[dice_.below(identified.size())];
            // The XPointer form keeps comments where the bare Id drops them.
            const bool xpointer = dice_.oneIn(4);
            const std::string uri = xpointer ? "#xpointer(id('" + target.id + "'))" : "#" + target.id;
            references += reference(uri, target.holdsSignature, referencePrefix());
            targets_.push_back(&target);
            note(xpointer ? "URI \"#xpointer(id('id'))\"" : "URI \"#id\"");
        }
        if (whole) targets_.push_back(root_.get());

        // An Object inherits the Signature's namespaces, the default one too when the Signature has no
        // prefix.
        std::string object;
        if (dice_.oneIn(6)) {
            references += reference("#o", false, dsig_);
            note("URI \"#o\" of an Object");
            objectHoldsWord_ = dice_.oneIn(2);
            const std::string word = objectHoldsWord_ ? std::string{" "} + kSignedWord + " " : "";
            inDefaultNamespace_ = dsig_.empty() || holder.inDefaultNamespace;
            object = "<" + dsig_ + "Object Id=\"o\">" + text();
            object += "<em xml:lang=\"en\">" + word + "</em>" + other() + "</" + dsig_ + "Object>";
        }

        std::string keyInfo;
        if (dice_.oneIn(4)) {
            keyInfo = "<" + dsig_ + "KeyInfo Id=\"k\"><" + dsig_ + "KeyName>n</" + dsig_ + "KeyName></" +
                      dsig_ + "KeyInfo>";
            if (dice_.oneIn(2)) {
                references += reference("#k", false, dsig_);
                note("Reference to the KeyInfo");
                // The outside signer has signed the digest of the KeyInfo that is to be replaced.
                if (made_.flow == GeneratedTemplate::kOutsideSigner) mustRefuseWith(kNotFound);
            }
        }
        const std::string method = dice_.oneIn(3) ? kWithComments : kC14n;
        if (method == kWithComments) note("with comments");
        const std::string namespaceDeclaration =
            dsig_.empty() ? " xmlns=\"" + kDsig + "\"" : " xmlns:ds=\"" + kDsig + "\"";
        std::string signature = "<" + dsig_ + "Signature" + namespaceDeclaration + " Id=\"S\">\n<" + dsig_ +
                                "SignedInfo>" + algorithm("CanonicalizationMethod", method) +
                                algorithm("SignatureMethod", kMore + "rsa-sha256") + references + "</" +
                                dsig_ + "SignedInfo>\n<" + dsig_ + "SignatureValue></" + dsig_ +
                                "SignatureValue>" + keyInfo + object + "</" + dsig_ + "Signature>";
        if (dice_.oneIn(10)) spoil(signature);
        holder.content.emplace(holder.content.begin() + dice_.below(holder.content.size() + 1), signature);
    }

    /// A Reference that the readers take apart, whatever it is about.
    std::string plainReference(const std::string& uri, const std::string& transform,
                               const std::string& digest) {
        const std::string& p = dsig_;
        return "<" + p + "Reference URI=\"" + uri + "\"><" + p + "Transforms><" + p +
               "Transform Algorithm=\"" + transform + "\"/></" + p + "Transforms><" + p +
               "DigestMethod Algorithm=\"" + digest + "\"/><" + p + "DigestValue/></" + p + "Reference>";
    }

    /// Gives the Signature one fault, for which signing must fail with its code.
    void spoil(std::string& signature) {
        struct Fault {
            const char* kind;
            std::string from;
            std::string to;
            int code;
        };
        const std::string endOfSignedInfo = "</" + dsig_ + "SignedInfo>";
        const std::string signatureValue = "<" + dsig_ + "SignatureValue></" + dsig_ + "SignatureValue>";
        const Fault faults[] = {
            {"a Reference to no Id", endOfSignedInfo,
             plainReference("#nowhere", kC14n, kSha256) + endOfSignedInfo, 5050},
            {"an unknown Transform", endOfSignedInfo,
             plainReference("#" + root_->id, "urn:unknown", kSha256) + endOfSignedInfo, 5004},
            {"an unknown DigestMethod", endOfSignedInfo,
             plainReference("#" + root_->id, kC14n, kMore + "md5") + endOfSignedInfo, 7719},
            {"an unknown CanonicalizationMethod", "REC-xml-c14n-20010315", "xml-exc-c14n", 7717},
            {"an unknown SignatureMethod", "rsa-sha256", "ecdsa-sha256", 7718},
            {"no SignatureValue", signatureValue, "", 5080},
            {"another Id", " Id=\"S\">", " Id=\"T\">", 5050},
            {"two SignatureValues", signatureValue, signatureValue + signatureValue, 5080},
            {"a part of another name", signatureValue, signatureValue + "<" + dsig_ + "Other/>", 5080},
        };
        const Fault& fault = dice_.anyOf(std::span{faults});
        signature.replace(signature.find(fault.from), fault.from.size(), fault.to);
        note(std::string{"faulty: "} + fault.kind);
        mustRefuseWith(fault.code);
    }

    /// Into a text node that a Reference covers, and outside the Signature.
    void placeSignedWord() {
        if (objectHoldsWord_) return;
        Element* at = targets_[dice_.below(targets_.size())];
        for (std::size_t steps = dice_.below(4); steps > 0; --steps) {
            std::vector<Element*> children;
            for (Item& item : at->content) {
                if (auto* child = std::get_if<std::unique_ptr<Element>>(&item))
                    children.push_back(child->get());
            }
            if (children.empty()) break;
            at = children[dice_.below(children.size())];
        }
        at->content.emplace(at->content.begin() + dice_.below(at->content.size() + 1),
                            std::string{" "} + kSignedWord + " ");
    }

    // The text.

    std::string serialized(const Element& from) {
        std::string out = "<" + from.name + from.attributes;
        if (from.content.empty() && dice_.oneIn(2)) return out + "/>";
        out += ">";
        for (const Item& item : from.content) {
            if (const auto* raw = std::get_if<std::string>(&item)) {
                out += *raw;
            } else {
                out += serialized(*std::get<std::unique_ptr<Element>>(item));
            }
        }
        return out + "</" + from.name + ">";
    }

    std::string misc() {
        std::string out;
        for (std::size_t i = dice_.below(3); i > 0; --i)
            out += dice_.anyOf({"<?a 1\n2?>", "\n", "<!-- b -->", "<?c?>\r\n"});
        if (!out.empty()) note("markup around the root");
        return out;
    }

    std::string prolog() {
        std::string out = misc();
        if (!doctype_) return out;
        if (commentFirst_ && out.find("<!--") == out.npos) out = "<!-- first -->\n" + out;
        const bool afterComment = out.find("<!--") != out.npos;
        if (afterComment) note("DOCTYPE after a comment");
        out += doctypeOf(root_->name);
        out += misc();
        // Where the DOCTYPE is cut away, what it declared is missing.
        if (usesEntities_ && !defaults_ && !afterComment) mustRefuseWith(kXmlError);
        if (usesEntities_) note("entities");
        return out;
    }

    std::string epilog() {
        if (!dice_.oneIn(3)) return "";
        note("markup around the root");
        return dice_.anyOf({"<!-- z -->", "<?z?>\n", "\n<!--a-->\n<?b c?>"});
    }

    Dice dice_;
    const Encoding& encoding_;
    GeneratedTemplate made_{};
    std::unique_ptr<Element> root_;
    std::vector<Element*> targets_;
    std::string dsig_;
    std::string staleDigest_;
    int ids_ = 0;
    bool doctype_ = false;
    bool entities_ = false;
    bool defaults_ = false;
    bool commentFirst_ = false;
    bool usesEntities_ = false;
    bool mustRefuse_ = false;
    bool invalid_ = false;
    bool inDefaultNamespace_ = false;
    bool objectHoldsWord_ = false;
};

}  // namespace

GeneratedTemplate generateTemplate(std::uint32_t seed) {
    return Generator{seed}.make();
}

}  // namespace vela::xmltest
