#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/base64.h"
#include "support/code_page.h"
#include "support/heap.h"
#include "support/hex.h"

namespace vela {
namespace {

using namespace std::literals;

std::string encoded(const std::string& bytes, int wrap) {
    int length = -1;
    const UtilBlock<char> text{utilBase64Encode(bytes.data(), lengthOf(bytes), wrap, &length)};
    EXPECT_EQ(length, lengthOf(textOf(text.get())));
    return text.get();
}

std::optional<std::string> decoded(const char* text, int spaceAsPlus = 0) {
    int length = -1;
    // The length is too small on purpose: the text counts, up to its NUL.
    const UtilBlock<std::uint8_t> bytes{utilBase64Decode(text, 1, spaceAsPlus, &length)};
    if (!bytes) return std::nullopt;
    EXPECT_EQ(bytes.get()[length], 0);
    return std::string{textOf(bytes.get(), length)};
}

TEST(UtilBase64, MatchesRfc4648) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFB\xFF\xFF", "+///"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(encoded(bytes, 0), text);
        EXPECT_EQ(decoded(text.c_str()), bytes);
    }
}

TEST(UtilBase64, WrapsAfterFullLinesAndAtTheEnd) {
    const std::string line(64, 'A');
    EXPECT_EQ(encoded("", 1), "\n");
    EXPECT_EQ(encoded(std::string(47, '\0'), 1), line.substr(1) + "=\n");
    EXPECT_EQ(encoded(std::string(48, '\0'), 1), line + "\n\n");
    EXPECT_EQ(encoded(std::string(49, '\0'), 1), line + "\nAA==\n");
}

TEST(UtilBase64, DecodesLeniently) {
    EXPECT_EQ(decoded("YW Jj\r\n"), "abc");
    EXPECT_EQ(decoded(" ///", 1), "\xFB\xFF\xFF");
    EXPECT_EQ(decoded("#\xE4YQ==ignored"), "a");
    EXPECT_EQ(decoded("YQ"), "a");
    EXPECT_EQ(decoded("YWJj="), std::nullopt);
    EXPECT_EQ(decoded("YWJjZ="), std::nullopt);
}

TEST(Base64, DecodesStrictlyOnlyBase64AndWhiteSpace) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"", ""},
        {"YWJj", "abc"},
        {" YW\r\nJj\t", "abc"},
        {"YQ==", "a"},
        {"YQ= =\n", "a"},
        {"YWI=", "ab"},
        {"YR==", "a"},
        {"YQ", std::nullopt},
        {"YQ=", std::nullopt},
        {"YQ===", std::nullopt},
        {"YWI==", std::nullopt},
        {"YQ==YQ==", std::nullopt},
        {"YQ==\0"sv, std::nullopt},
        {"YW-j", std::nullopt},
        {"YW_j", std::nullopt},
        {"YW\vJj", std::nullopt},
        {"=YWJj", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) {
        const auto decoded = base64Decode(text, Base64Reading::kStrict);
        EXPECT_EQ(decoded ? std::optional{std::string{textOf(*decoded)}} : std::nullopt, bytes) << text;
    }
}

TEST(UtilBase64, NeverWritesPastItsBlock) {
    EXPECT_EQ(decoded(std::string(40000, 'A').c_str()), std::string(30000, '\0'));
}

TEST(LetterHex, SpellsNibblesAsLetters) {
    UtilBlock<char> text;
    ASSERT_EQ(utilBytesToLetterHex("\x01\xFA", 2, outPtr(text)), 1);
    EXPECT_STREQ(text.get(), "ABPK");
}

TEST(CodePage, ShortcutsConvertAndCountTheTerminator) {
    const char big5[] = "\xA4\xA4\xA4\xE5";
    UtilBlock<char16_t> wide;
    UtilBlock<char> narrow;
    ASSERT_EQ(utilBig5ToWide(big5, -1, outPtr(wide)), 3);
    EXPECT_EQ(wide.get(), u"中文"sv);
    ASSERT_EQ(utilWideToBig5(u"中文", 1, outPtr(narrow)), 2);
    EXPECT_STREQ(narrow.get(), "\xA4\xA4");
    ASSERT_EQ(utilBig5ToUtf8(big5, -1, outPtr(narrow)), 7);
    EXPECT_STREQ(narrow.get(), "中文");
    ASSERT_EQ(utilUtf8ToBig5("中文", 6, outPtr(narrow)), 4);
    EXPECT_STREQ(narrow.get(), big5);
    ASSERT_EQ(utilUtf8ToWide("😀", 4, outPtr(wide)), 2);
    ASSERT_EQ(utilWideToUtf8(wide.get(), 2, outPtr(narrow)), 4);
    EXPECT_STREQ(narrow.get(), "😀");

    EXPECT_EQ(utilMultiByteToWide(12345, "text", -1, outPtr(wide)), 0);
    EXPECT_EQ(wide, nullptr);
}

TEST(CodePage, ExactConversionsRefuseWhatWouldBeReplaced) {
    EXPECT_EQ(fromWideExactly(kCodePageBig5, u"a?中"), "a?\xA4\xA4");
    EXPECT_EQ(fromWideExactly(kCodePageGb2312, u"中"), "\xD6\xD0");
    EXPECT_EQ(fromWideExactly(kCodePageBig5, u"简"), std::nullopt);
    EXPECT_EQ(fromWideExactly(kCodePageBig5, u"caf\u00E9"), std::nullopt);
    EXPECT_EQ(fromWideExactly(kCodePageUtf8, std::u16string(1, 0xD800)), std::nullopt);

    EXPECT_EQ(toWideExactly(kCodePageBig5, "\xA4\xA4\0z"sv), u"中\0z"sv);
    EXPECT_EQ(toWideExactly(kCodePageBig5, "\xA4"), std::nullopt);
    EXPECT_EQ(toWideExactly(kCodePageUtf8, "\xC0\x80"), std::nullopt);
}

}  // namespace
}  // namespace vela
