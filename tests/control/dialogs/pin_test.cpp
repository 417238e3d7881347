/*
 * Checks that a PIN converts to a code page without loss or is refused, and where the limits of
 * the PIN rule lie.
 */
#include "control/dialogs/pin.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "control/dialogs/pin_rule.h"
#include "support/code_page.h"

namespace vela {
namespace {

using namespace std::literals;

static_assert(!std::is_copy_constructible_v<Pin> && !std::is_copy_assignable_v<Pin>);

TEST(Pin, ConvertsExactlyOrNotAtAll) {
    EXPECT_EQ(Pin::fromWide(kCodePageBig5, u"12王").value().text(), "12\xA4\xFD");
    EXPECT_TRUE(Pin::fromWide(kCodePageBig5, u"").value().empty());

    EXPECT_FALSE(Pin::fromWide(kCodePageBig5, u"12한"));
    EXPECT_FALSE(Pin::fromWide(1252, u"１２３４５６")) << "look-alikes of the digits";
    EXPECT_FALSE(Pin::fromWide(kCodePageUtf8, u"12\xD800"));
    // The view keeps the text behind the null; a plain literal would end at 12 and convert.
    EXPECT_FALSE(Pin::fromWide(kCodePageUtf8, u"12\0ab"sv));
    EXPECT_FALSE(Pin::fromWide(12345, u"12345678")) << "no such code page";
}

TEST(PinRule, RefusesWhatIsShortLongOddOrEasilyGuessed) {
    for (const auto pin : {u"13579", u"135791357913579135791", u"135 79", u"13579-", u"13579王", u"111111",
                           u"x9aaaaaa", u"123456", u"7abcdef7", u"ZUVWXYZ", u"567890", u"a1567890"}) {
        EXPECT_EQ(checkPinRule(pin), 5909) << testing::PrintToString(pin);
    }
    // These stop just short of a refusal: 20 characters, five equal or five rising. In 678901 the
    // run ends at 0, which follows 9 but does not lead on to 1.
    for (const auto pin :
         {u"135791", u"13579135791357913579", u"654321", u"11111a1", u"12345a6", u"678901", u"abcDEF"}) {
        EXPECT_EQ(checkPinRule(pin), 0) << testing::PrintToString(pin);
    }
}

}  // namespace
}  // namespace vela
