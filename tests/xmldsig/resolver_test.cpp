/*
 * Resolves Reference URIs against data sources built in the tests and checks the bytes or the
 * error code that comes back. The first test asks one source at a time, with a document in memory;
 * the second asks a list of sources, where the order of sources and of directories decides the
 * result.
 */
#include "xmldsig/sign/resolver.h"

#include "xmldsig/helpers.h"

namespace vela::xmltest {
namespace {

TEST(Resolver, ResolvesAgainstTheBaseUri) {
    const char* const kDocument = "<r xmlns:n='urn:n'><n:a id='one'>1</n:a><b Id='two'/></r>";
    const char* const kFirst = "<n:a xmlns:n=\"urn:n\" id=\"one\">1</n:a>";
    const char* const kSecond = "<b Id=\"two\"/>";
    struct Case {
        const char* base;
        const char* uri;
        const char* expected;
    };
    // expected is either the data or the code written as digits. A fragment on the base is set
    // aside when the URI has one too: a.xml#one and a.xml#two share a.xml, so #two is looked up. A
    // URI without a fragment must equal the whole base, so a.xml does not match a.xml#one.
    const Case cases[] = {
        {nullptr, nullptr, kDocument},
        {nullptr, "", "5050"},
        {"", nullptr, "5050"},
        {"", "", kDocument},
        {"", "#one", kFirst},
        {"", "#xpointer(id(\"two\"))", kSecond},
        {"", "#xpointer(/r/n:a[1])", kFirst},
        {"", "#xpointer(//c)", "5050"},
        {"", "#xpointer(//[)", "5080"},
        {"", "#three", "5050"},
        {"#one", "#two", kSecond},
        {"a.xml", "", "5050"},
        {"a.xml", "a.xml", kDocument},
        {"a.xml", "b.xml", "5050"},
        {"a.xml#one", "a.xml#two", kSecond},
        {"a.xml#one", "a.xml", "5050"},
    };
    const QuietLibxml quiet;
    for (const auto& [base, uri, expected] : cases) {
        const DsigPtr source = make(XmlDsig_NewDataSource, kDsigSourceLocal, base, kDocument, 3, nullptr);
        std::string_view data;
        const int code =
            dsigResolveReferenceData(*handleAs<DsigDataSource>(source.get()), optionalText(uri), data);
        EXPECT_EQ(code == kOk ? std::string{data} : std::to_string(code), expected)
            << textOf(base) << ' ' << textOf(uri);
    }
}

TEST(Resolver, LooksForAFileInEachDirectoryAndThenAsGiven) {
    const rig::TempDir first;
    const rig::TempDir second;
    // Zero bytes and a size of 10003 would expose a read that stops at a null character or after a
    // short first block.
    const std::string large = std::string(10'000, '\0') + "end";
    rig::writeFile(first / "both", "first");
    rig::writeFile(second / "both", "second");
    rig::writeFile(second / "附件", large);
    rig::writeFile(second / "empty", "");
    const char* const directories[] = {first.path().c_str(), second.path().c_str()};
    DataSources sources;
    sources.add(1, One{make(XmlDsig_NewDataSource, kDsigSourceLocal, "unrelated", "<a/>", 0, nullptr)});
    sources.add(1, One{make(XmlDsig_NewDataSource, kDsigSourceLocal, "", nullptr, 2, directories)});
    sources.add(1, One{make(XmlDsig_NewDataSource, kDsigSourceLocal, "missing", "<a/>", 0, nullptr)});

    std::string_view data;
    const std::pair<std::string, std::string> cases[] = {
        {"both", "first"}, {"附件", large}, {"empty", ""}, {second / "both", "second"}};
    for (const auto& [uri, expected] : cases) {
        ASSERT_EQ(resolveThroughAny(sources, uri, data), kOk) << uri;
        EXPECT_EQ(data, expected);
    }
    // The third source has this base and a document of its own, but the failed file lookup of the
    // second ends the search first.
    EXPECT_EQ(resolveThroughAny(sources, "missing", data), 5902);

    std::string content;
    EXPECT_EQ(dsigReadFileA((first / "both").c_str(), content), kOk);
    EXPECT_EQ(content, "first");
}

}  // namespace
}  // namespace vela::xmltest
