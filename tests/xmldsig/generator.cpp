#include "xmldsig/generator.h"

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <span>
#include <variant>

#include "xmldsig/helpers.h"
#include "xmldsig/template_grammar.h"

namespace vela::xmltest {
namespace {

/// Stands for a byte that no encoding has, until the text is in its encoding.
constexpr std::string_view kInvalidByte = "@invalid@";
/// Where a look-alike Signature takes the signed word or another.
constexpr char kWordSlot[] = "\x01";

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
    const char* name;  ///< For the declaration; none for UTF-8 without a declaration.
    std::vector<const char*> words;
    const char* elementName;
    /// For iconv, when it differs from the name; none leaves the text in UTF-8.
    const char* converter = nullptr;
    /// A name that the engine reads neither as UTF-8 nor as GB2312, nor names Big5.
    bool readAsAnother = false;
};

const Encoding kEncodings[] = {
    {nullptr, {"王小明", "é", "😀", "體简"}, "名"},
    {"UTF-8", {"王小明", "é", "😀", "體简"}, "名", "UTF-8"},
    // The second byte of most of these characters is '\', ']' or '['.
    {"Big5", {"許功蓋", "王小明～‧", "也久", "餐"}, "許", "Big5"},
    {"GB2312", {"简体中文", "王小明", "测试"}, "简", "GB2312"},
};

/// Names that a standard parser reads its own way, and one that it does not know.
const Encoding kOtherEncodings[] = {
    {"ISO-8859-1", {"café", "ñü", "¿sí?"}, "é", "ISO-8859-1", true},
    {"windows-1252", {"€uro", "café", "“x”"}, "é", "WINDOWS-1252", true},
    {"Shift_JIS", {"日本語", "テスト"}, "名", "SHIFT_JIS", true},
    {"EUC-KR", {"한국어", "시험"}, "한", "EUC-KR", true},
    {"GBK", {"简体中文", "測試"}, "简", "GBK", true},
    {"x-unknown-8bit", {"王小明", "é"}, "名", nullptr, true},
};

struct Element;
using Item = std::variant<std::string, std::unique_ptr<Element>>;

struct Element {
    std::string name;
    std::string attributes;
    std::string id;
    const char* idRule = nullptr;  ///< The attribute that gives the Id, for the kinds.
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
    Generator(std::uint32_t seed, bool convert)
        : dice_(seed), encoding_(drawEncoding(dice_)), convert_(convert) {
        made_.seed = seed;
    }

    GeneratedTemplate make() {
        made_.flow = static_cast<GeneratedTemplate::Flow>(dice_.below(4));
        note(std::array{"one pass", "two phases", "outside signer", "kept digests"}[made_.flow]);
        made_.kept = static_cast<std::uint32_t>(dice_.below(1 << 16));
        made_.tampering = static_cast<std::uint32_t>(dice_.below(1 << 16));
        prepareDoctype();
        std::vector<Prefix> prefixes;
        root_ = element(nullptr, 0, false, prefixes);
        placeSignature();
        placeSignedWord();
        // What the prolog cannot carry may still sign: the DOCTYPE stays where a comment comes first.
        const bool signable = !mustRefuse_;
        // One draw after another: the operands of + may be evaluated in any order.
        made_.text = prolog();
        made_.text += serialized(*root_);
        made_.text += epilog();
        // Every character above 0x7F stays so in the encodings that are drawn.
        const bool ascii = made_.text.find(kInvalidByte) == made_.text.npos &&
                           std::ranges::all_of(made_.text, [](char each) { return (each & 0x80) == 0; });
        if (encoding_.name) {
            made_.text = declaration(encoding_.name) + made_.text;
            if (encoding_.converter && std::string_view{encoding_.converter} != "UTF-8" && convert_)
                made_.text = inEncoding(made_.text, encoding_.converter);
            note(encoding_.name);
        }
        // GB2312 has no 0x98 0x8D, which its Windows code page reads as a character.
        const bool gb2312 = encoding_.name && std::string_view{encoding_.name} == "GB2312";
        if (const auto at = made_.text.find(kInvalidByte); at != made_.text.npos)
            made_.text.replace(at, kInvalidByte.size(), gb2312 && dice_.oneIn(2) ? "\x98\x8D" : "\xFF");
        if (encoding_.readAsAnother) {
            // Any byte above 0x7F reads otherwise under the name than the engine would read it, and a name
            // that a parser does not know cannot be read at all.
            note(ascii ? "another encoding, ASCII only" : "another encoding, bytes above 0x7F");
            if (!ascii || !encoding_.converter) {
                mustRefuseWith(kXmlError);
                return std::move(made_);
            }
            // What signing writes, such as a character for a reference, may read otherwise.
            mayRefuseWith(kXmlError);
        }
        if (signable) made_.outcomes.push_back(0);
        return std::move(made_);
    }

private:
    void note(const std::string& kind) {
        if (std::ranges::find(made_.kinds, kind) == made_.kinds.end()) made_.kinds.push_back(kind);
    }

    static Encoding drawEncoding(Dice& dice) {
        if (!dice.oneIn(4)) return kEncodings[dice.below(std::size(kEncodings))];
        Encoding other = kOtherEncodings[dice.below(std::size(kOtherEncodings))];
        if (dice.oneIn(2)) {
            other.words = {"abc", "x y", "t&#xE9;"};
            other.elementName = "nm";
        }
        return other;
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
        dtdIds_ = dice_.oneIn(2);
        // No parser here reads it, the verifier's neither, and so signing refuses it too.
        externalEntity_ = dice_.oneIn(12);
        if (externalEntity_) {
            note("an external parameter entity");
            mustRefuseWith(kXmlError);
        }
        note("DOCTYPE");
        if (defaults_) note("attribute defaults");
    }

    std::string doctypeOf(const std::string& rootName) {
        std::string subset = "<!ELEMENT " + rootName + " ANY>\n<!-- it's > -->\n";
        if (entities_) subset += "<!ENTITY t \"" + word() + " &#x1F600;&lt;\"><!ENTITY w \"<em>x</em>\">\n";
        if (defaults_)
            subset +=
                "<!ATTLIST part rate CDATA \"5%\" list NMTOKENS #IMPLIED>\n<!ATTLIST em lang CDATA \"zh\">";
        if (dtdIds_) subset += "<!ATTLIST item ref ID #IMPLIED>\n";
        if (externalEntity_) subset += "<!ENTITY % more SYSTEM \"more.dtd\">%more;\n";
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

    /// What can stand where an element's name or its namespace is read as a Signature, and is not one. The
    /// signed word may go where kWordSlot stands; a word goes there otherwise.
    std::string decoy() {
        const std::string& d = kDsig;
        const std::string looksAlike[] = {
            "<ds:Signature xmlns:ds=\"" + d + "\">" + kWordSlot + "</ds:Signature>",
            "<ds:Signature xmlns:ds=\"" + d + "\"><ds:SignedInfo>" + kWordSlot +
                "</ds:SignedInfo></ds:Signature>",
            "<ds:Signature xmlns:ds=\"" + d + "\"><ds:SignatureValue>" + kWordSlot +
                "</ds:SignatureValue></ds:Signature>",
            "<Signature xmlns=\"" + d + "\"><sum>" + kWordSlot + "</sum></Signature>",
            "<x:Signature xmlns:x=\"" + d + "\"><x:SignedInfo/><x:SignatureValue>" + kWordSlot +
                "</x:SignatureValue></x:Signature>",
        };
        switch (dice_.below(4)) {
            case 0:
                note("elements named Signature");
                return "<Signature xmlns=\"urn:b\"><SignedInfo>" + word() + "</SignedInfo></Signature>";
            case 1: note("elements named Signature"); return "<signature>" + word() + "</signature>";
            case 2:
                note("elements named Signature");
                return "<x:SignedInfo xmlns:x=\"" + kDsig + "\">" + word() + "</x:SignedInfo>";
            default: {
                // Only a Signature that the grammar allows is left out of the document; the text is refused.
                note("look-alike Signatures");
                mustRefuseWith(kXmlError);
                return dice_.anyOf(std::span{looksAlike});
            }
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

    static bool isName(const std::string& id) { return id.find_first_of(" '") == id.npos; }

    /// A new Id, or now and then one that an element has already. For the rules that need not take an XML
    /// name, now and then one that is none.
    std::string freshOrTaken(bool takesAnyValue) {
        if (!ids_.empty() && dice_.oneIn(25)) {
            const std::string taken = ids_[dice_.below(ids_.size())];
            if (takesAnyValue || isName(taken)) {
                doubled_.push_back(taken);
                note("an Id of two elements");
                return taken;
            }
        }
        std::string fresh = "i" + std::to_string(ids_.size() + 1);
        if (takesAnyValue && dice_.oneIn(30)) {
            fresh += dice_.anyOf({" x", "'x"});
            note("an Id that is no XML name");
        }
        ids_.push_back(fresh);
        return fresh;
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
            made->idRule = parent ? dice_.anyOf({"Id", "Id", "Id", "Id", "Id", "id", "ID", "xml:id"}) : "Id";
            const std::string_view rule = made->idRule;
            made->id = freshOrTaken(parent && (rule == "Id" || rule == "id"));
            attributes += std::string{" "} + made->idRule + "=\"" + made->id + "\"";
        } else if (dtdIds_ && dice_.oneIn(4)) {
            // A DTD declares the attribute an ID; the element's name goes with it, unprefixed.
            made->name = "item";
            made->idRule = "ref";
            made->id = freshOrTaken(false);
            attributes += " ref=\"" + made->id + "\"";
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

    Node reference(const std::string& uri, bool enveloped) {
        Node made = dsigElement("Reference");
        made.attributes = " URI=\"" + uri + "\"";
        Node transforms = dsigElement("Transforms");
        if (enveloped) transforms.children.push_back(algorithm("Transform", kEnveloped));
        if (dice_.oneIn(3))
            transforms.children.push_back(algorithm("Transform", dice_.oneIn(2) ? kC14n : kWithComments));
        if (!transforms.children.empty()) made.children.push_back(std::move(transforms));
        made.children.push_back(algorithm("DigestMethod", dice_.oneIn(2) ? kSha256 : kDsig + "sha1"));
        Node digestValue = dsigElement("DigestValue");
        if (!staleDigest_.empty()) digestValue.children.push_back(markup(Node::kText, staleDigest_));
        made.children.push_back(std::move(digestValue));
        if (dice_.oneIn(3)) made.id = "r" + std::to_string(++referenceIds_);
        return made;
    }

    /// Another prefix for the same namespace, which a reader that goes by prefixes would miss.
    void maybeOtherPrefix(Node& reference) {
        if (!dice_.oneIn(12)) return;
        note("Reference with another prefix");
        reference.otherPrefix = dsig_.empty() ? "dsig" : dice_.anyOf({"", "dsig"});
    }

    /// One that names an element of the document by its Id, and the word that tells how.
    Element& anyIdentified(const std::vector<Element*>& identified) {
        Element& target = *identified[dice_.below(identified.size())];
        note(std::string{"Id by "} + target.idRule);
        // A fragment names the one element that has the Id under any rule. Only Id and id must be read: not
        // every verifier reads ID, xml:id or the DTD.
        if (std::ranges::find(doubled_, target.id) != doubled_.end()) mustRefuseWith(kNotFound);
        if (!isName(target.id)) {
            note("Reference to an Id that is no XML name");
            mustRefuseWith(kNotFound);
        }
        for (std::string_view rule : {"ID", "xml:id", "ref"}) {
            if (target.idRule == rule) mayRefuseWith(kNotFound);
        }
        return target;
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
        Node signedInfo = dsigElement("SignedInfo");
        const std::string method = dice_.oneIn(3) ? kWithComments : kC14n;
        if (method == kWithComments) note("with comments");
        signedInfo.children.push_back(algorithm("CanonicalizationMethod", method));
        signedInfo.children.push_back(algorithm("SignatureMethod", kMore + "rsa-sha256"));
        const bool whole = dice_.oneIn(2);
        if (whole) {
            signedInfo.children.push_back(reference("", true));
            maybeOtherPrefix(signedInfo.children.back());
            note("URI \"\"");
        }
        std::vector<Element*> identified;
        std::ranges::copy_if(all, std::back_inserter(identified),
                             [](Element* each) { return !each->id.empty(); });
        if (!whole || dice_.oneIn(2)) {
            Element& target = anyIdentified(identified);
            // The XPointer form keeps comments where the bare Id drops them.
            const bool xpointer = dice_.oneIn(4);
            const std::string uri = xpointer ? "#xpointer(id('" + target.id + "'))" : "#" + target.id;
            signedInfo.children.push_back(reference(uri, target.holdsSignature));
            maybeOtherPrefix(signedInfo.children.back());
            targets_.push_back(&target);
            note(xpointer ? "URI \"#xpointer(id('id'))\"" : "URI \"#id\"");
        }
        if (whole) targets_.push_back(root_.get());

        Node signature = dsigElement("Signature");
        signature.id = "S";
        signature.children.push_back(std::move(signedInfo));
        signature.children.push_back(dsigElement("SignatureValue"));
        if (dice_.oneIn(4)) {
            Node keyInfo = dsigElement("KeyInfo");
            keyInfo.id = "k";
            Node keyName = dsigElement("KeyName");
            keyName.children.push_back(markup(Node::kText, "n"));
            keyInfo.children.push_back(std::move(keyName));
            if (dice_.oneIn(2)) {
                Node item = dsigElement(dice_.anyOf({"X509SKI", "X509Certificate", "X509CRL"}));
                if (const std::string value = dice_.anyOf({"AAAA", "", "!!!", "AA==AA=="}); !value.empty())
                    item.children.push_back(markup(Node::kText, value));
                Node data = dsigElement("X509Data");
                data.children.push_back(std::move(item));
                keyInfo.children.push_back(std::move(data));
                note("X509Data in the KeyInfo");
            }
            signature.children.push_back(std::move(keyInfo));
            if (dice_.oneIn(2)) {
                signature.children.front().children.push_back(reference("#k", false));
                if (dice_.oneIn(2)) signature.children.front().children.back().id = "rk";
                note("Reference to the KeyInfo");
                // The outside signer has signed the digest of the KeyInfo that is to be replaced.
                if (made_.flow == GeneratedTemplate::kOutsideSigner) mustRefuseWith(kNotFound);
            }
        }
        if (dice_.oneIn(5)) {
            signature.children.push_back(object(holder, identified));
            signature.children.front().children.push_back(reference("#o", false));
            note("URI \"#o\" of an Object");
        }
        if (dice_.oneIn(3)) {
            for (std::size_t bends = 1 + dice_.below(2); bends > 0; --bends) bend(signature);
        }
        if (dice_.oneIn(4)) referToAPart(signature);
        if (holdsQualifiedReadAttribute(signature)) mustRefuseWith(kXmlError);
        if (const Fit values = fitOfKeyInfoValues(signature); values != kFits) {
            note(values == kBreaks ? "an X509Data value that is not base64"
                                   : "an X509Data value that holds markup");
            // Signing in one pass writes its own KeyInfo over it; the first phase reads it.
            if (values == kBreaks && made_.flow != GeneratedTemplate::kOnePass) {
                mustRefuseWith(kXmlError);
            } else {
                mayRefuseWith(kXmlError);
            }
        }

        const Fit fit = fitOf(signature);
        if (fit == kBreaks) note("outside the grammar");
        if (fit == kBreaks) mustRefuseWith(kXmlError);
        if (fit == kMayBeRefused) mayRefuseWith(kXmlError);
        std::string text = written(signature, true);
        if (dice_.oneIn(10)) spoil(text);
        holder.content.emplace(holder.content.begin() + dice_.below(holder.content.size() + 1), text);
    }

    /// An Object that a Reference covers, with some of what it may hold.
    Node object(const Element& holder, const std::vector<Element*>& identified) {
        Node made = dsigElement("Object");
        made.id = "o";
        // An Object inherits the Signature's namespaces, the default one too when the Signature has no
        // prefix.
        inDefaultNamespace_ = dsig_.empty() || holder.inDefaultNamespace;
        made.children.push_back(markup(Node::kText, text()));
        objectHoldsWord_ = dice_.oneIn(2);
        const std::string word = objectHoldsWord_ ? std::string{" "} + kSignedWord + " " : "";
        made.children.push_back(markup(Node::kForeign, "<em xml:lang=\"en\">" + word + "</em>"));
        made.children.push_back(markup(Node::kMarkup, other()));
        if (dice_.oneIn(2)) {
            Node manifest = dsigElement("Manifest");
            manifest.id = "m";
            for (std::size_t count = 1 + dice_.below(2); count > 0; --count) {
                const Element& target = anyIdentified(identified);
                manifest.children.push_back(reference("#" + target.id, target.holdsSignature));
            }
            made.children.push_back(std::move(manifest));
            note("Manifest");
        }
        if (dice_.oneIn(3)) {
            Node property = dsigElement("SignatureProperty");
            property.id = "sp1";
            property.attributes = " Target=\"#S\"";
            property.children.push_back(
                markup(Node::kForeign, "<f:t xmlns:f=\"urn:f\">" + this->word() + "</f:t>"));
            Node properties = dsigElement("SignatureProperties");
            properties.id = "sp";
            properties.children.push_back(std::move(property));
            made.children.push_back(std::move(properties));
            note("SignatureProperties");
        }
        return made;
    }

    // Bending the Signature out of its grammar, or into corners of it.

    Node algorithm(const std::string& element, const std::string& identifier) {
        Node made = dsigElement(element);
        made.attributes = " Algorithm=\"" + identifier + "\"";
        return made;
    }

    std::string written(const Node& node, bool declares = false) {
        if (node.kind != Node::kElement) return node.markup;
        const std::string prefix =
            node.otherPrefix ? (node.otherPrefix->empty() ? "" : *node.otherPrefix + ":") : dsig_;
        std::string out = "<" + prefix + node.local;
        if (declares) out += dsig_.empty() ? " xmlns=\"" + kDsig + "\"" : " xmlns:ds=\"" + kDsig + "\"";
        if (node.otherPrefix)
            out +=
                " xmlns" + (node.otherPrefix->empty() ? "" : ":" + *node.otherPrefix) + "=\"" + kDsig + "\"";
        out += node.attributes;
        if (!node.id.empty()) out += " Id=\"" + node.id + "\"";
        if (node.children.empty()) return out + "></" + prefix + node.local + ">";
        out += ">";
        for (const Node& child : node.children) out += written(child);
        return out + "</" + prefix + node.local + ">";
    }

    static void collectElements(Node& from, std::vector<Node*>& all) {
        if (from.kind != Node::kElement) return;
        all.push_back(&from);
        for (Node& child : from.children) collectElements(child, all);
    }

    static bool holdsSignedWord(const Node& node) {
        return node.markup.find(kSignedWord) != std::string::npos ||
               std::ranges::any_of(node.children, holdsSignedWord);
    }

    static void dropIds(Node& from) {
        from.id.clear();
        for (Node& child : from.children) dropIds(child);
    }

    /// Whether taking it away would leave what a Reference covers to the engine's reading of the empty URI,
    /// which is its own, or uncover the signed word.
    static bool staysPut(const Node& parent, const Node& child) {
        if (parent.local == "SignedInfo" && child.local == "Reference") return true;
        if (child.attributes.find(kEnveloped) != std::string::npos) return true;
        return std::ranges::any_of(child.children, [&](const Node& each) { return staysPut(child, each); });
    }

    void bend(Node& signature) {
        std::vector<Node*> all;
        collectElements(signature, all);
        Node& at = *all[dice_.below(all.size())];
        note("bent in " + at.local);
        auto& children = at.children;
        const auto anywhere = [&] {
            return children.begin() + static_cast<long>(dice_.below(children.size() + 1));
        };
        std::vector<std::size_t> elements;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i].kind == Node::kElement) elements.push_back(i);
        }
        switch (dice_.below(11)) {
            case 0:
                note("bent: a foreign element");
                {
                    // One draw after another, as the arguments of a call may be evaluated in any order.
                    const auto where = anywhere();
                    children.insert(
                        where, markup(Node::kForeign,
                                      dice_.oneIn(2)
                                          ? "<f:x xmlns:f=\"urn:f\">w</f:x>"
                                          : "<f:Transform xmlns:f=\"urn:f\" Algorithm=\"" + kC14n + "\"/>"));
                }
                break;
            case 1:
                note("bent: an unknown element");
                children.insert(anywhere(), dsigElement("Other"));
                break;
            case 2:
                note("bent: text");
                children.insert(anywhere(), markup(Node::kText, "t"));
                break;
            case 3:
                if (elements.empty()) break;
                note("bent: a part doubled");
                {
                    const std::size_t which = elements[dice_.below(elements.size())];
                    Node copy = children[which];
                    dropIds(copy);
                    // The signed word stands once in the document.
                    if (!holdsSignedWord(copy))
                        children.insert(children.begin() + static_cast<long>(which) + 1, std::move(copy));
                }
                break;
            case 4:
                if (elements.empty()) break;
                if (const std::size_t which = elements[dice_.below(elements.size())];
                    !staysPut(at, children[which])) {
                    note("bent: a part missing");
                    // Such as the KeyInfo or Object that a Reference names.
                    mayRefuseWith(kNotFound);
                    children.erase(children.begin() + static_cast<long>(which));
                }
                break;
            case 5:
                if (!at.id.empty()) break;
                note("bent: an Id");
                at.id = "x" + std::to_string(++referenceIds_);
                break;
            case 6:
                if (&at == &signature || at.local == "Object") break;
                note("bent: another prefix");
                at.otherPrefix = dsig_.empty() ? "dsig" : dice_.anyOf({"", "dsig"});
                break;
            case 10: {
                note("bent: an attribute of another namespace");
                const std::string attribute = std::string{" xmlns:f=\"urn:f\" f:"} +
                                              dice_.anyOf({"URI", "Type", "Algorithm", "Target"}) +
                                              "=\"#i1\"";
                at.attributes = dice_.oneIn(2) ? attribute + at.attributes : at.attributes + attribute;
                break;
            }
            case 9:
                // Signing covers nothing then: no verifier takes such a Signature.
                if (at.local != "SignedInfo") break;
                note("bent: SignedInfo without a Reference");
                std::erase_if(children, [](const Node& each) { return each.local == "Reference"; });
                break;
            case 8: {
                // Any element of the grammar, empty, at any place.
                const std::string part{dice_.anyOf(contentModels()).element};
                note("bent: a part out of place");
                children.insert(anywhere(), dsigElement(part));
                break;
            }
            default:
                if (at.local != "Reference") break;
                note("bent: Transforms empty");
                mayRefuseWith(kNotSupported);
                if (auto transforms = std::ranges::find(children, std::string{"Transforms"}, &Node::local);
                    transforms != children.end()) {
                    transforms->children.clear();
                } else {
                    children.insert(children.begin(), dsigElement("Transforms"));
                }
                break;
        }
    }

    /// A Reference of SignedInfo to a part of its own Signature that has an Id.
    void referToAPart(Node& signature) {
        std::vector<Node*> all;
        collectElements(signature, all);
        std::erase_if(all, [](const Node* each) { return each->id.empty(); });
        auto signedInfo = std::ranges::find(signature.children, std::string{"SignedInfo"}, &Node::local);
        if (all.empty() || signedInfo == signature.children.end()) return;
        // One bent to hold no Reference stays so: a Reference to a part alone would leave the signed word
        // out.
        if (std::ranges::none_of(signedInfo->children,
                                 [](const Node& each) { return each.local == "Reference"; }))
            return;
        // Most often another Reference, whose digest the same operation writes.
        std::vector<Node*> others;
        std::ranges::copy_if(all, std::back_inserter(others),
                             [](const Node* each) { return each->local == "Reference"; });
        if (!others.empty() && dice_.oneIn(2)) all = others;
        const Node& target = *all[dice_.below(all.size())];
        note("Reference to a part of the Signature");
        // The digest would cover what signing writes after it, or itself.
        for (const char* circular : {"Signature", "SignedInfo", "SignatureValue"}) {
            if (target.local == circular) {
                note("Reference to what signing writes last");
                mustRefuseWith(kNotSupported);
            }
        }
        mayRefuseWith(kNotSupported);
        mayRefuseWith(kNotFound);
        mayRefuseWith(kXmlError);
        Node made = reference("#" + target.id, false);
        auto& references = signedInfo->children;
        references.insert(references.begin() + static_cast<long>(dice_.below(references.size() + 1)),
                          std::move(made));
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
        // A bend may have put another such element elsewhere, and that could be the one that is changed. The
        // first method named is SignedInfo's.
        const auto at = signature.find(fault.from);
        const bool isElement = fault.from.starts_with('<');
        if (at == signature.npos || (isElement && signature.find(fault.from, at + 1) != signature.npos))
            return;
        signature.replace(at, fault.from.size(), fault.to);
        note(std::string{"faulty: "} + fault.kind);
        mustRefuseWith(fault.code);
    }

    /// Into a text node that a Reference covers, and outside the Signature.
    void placeSignedWord() {
        if (objectHoldsWord_) return;
        Element* at = targets_[dice_.below(targets_.size())];
        std::vector<std::string*> slots;
        collectSlots(*at, slots);
        if (!slots.empty() && dice_.oneIn(2)) {
            std::string& slot = *slots[dice_.below(slots.size())];
            slot.replace(slot.find(kWordSlot), 1, std::string{" "} + kSignedWord + " ");
            note("the signed word in a look-alike");
            return;
        }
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

    static void collectSlots(Element& from, std::vector<std::string*>& out) {
        for (Item& item : from.content) {
            if (auto* raw = std::get_if<std::string>(&item)) {
                if (raw->find(kWordSlot) != raw->npos) out.push_back(raw);
            } else {
                collectSlots(*std::get<std::unique_ptr<Element>>(item), out);
            }
        }
    }

    // The text.

    std::string serialized(const Element& from) {
        std::string out = "<" + from.name + from.attributes;
        if (from.content.empty() && dice_.oneIn(2)) return out + "/>";
        out += ">";
        for (const Item& item : from.content) {
            if (const auto* raw = std::get_if<std::string>(&item)) {
                std::string markup = *raw;
                for (auto at = markup.find(kWordSlot); at != markup.npos; at = markup.find(kWordSlot))
                    markup.replace(at, 1, word());
                out += markup;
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
    Encoding encoding_;
    bool convert_;
    GeneratedTemplate made_{};
    std::unique_ptr<Element> root_;
    std::vector<Element*> targets_;
    std::string dsig_;
    std::string staleDigest_;
    std::vector<std::string> ids_;
    std::vector<std::string> doubled_;  ///< Ids that two elements have.
    int referenceIds_ = 0;
    bool dtdIds_ = false;
    bool externalEntity_ = false;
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

GeneratedTemplate generateTemplate(std::uint32_t seed, Drawing drawing) {
    return Generator{seed, drawing == Drawing::kText}.make();
}

}  // namespace vela::xmltest
