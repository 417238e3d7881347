/*
 * Tests a PIN's length, then its characters, then each stretch of six neighbours.
 */
#include "control/dialogs/pin_rule.h"

#include <algorithm>

#include "support/result.h"

namespace vela {
namespace {

constexpr std::size_t kMinLength = 6;
constexpr std::size_t kMaxLength = 20;
constexpr std::size_t kRunLength = 6;

bool isLetterOrDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// True when no neighbouring pair differs by anything but step: "aaaaaa" goes in steps of 0,
// "345678" in steps of 1.
bool goesInStepsOf(int step, std::u16string_view run) {
    return std::ranges::adjacent_find(run, [&](char16_t a, char16_t b) { return b - a != step; }) ==
           run.end();
}

}  // namespace

int checkPinRule(std::u16string_view pin) {
    if (pin.size() < kMinLength || pin.size() > kMaxLength) return kPinRefused;
    if (!std::ranges::all_of(pin, isLetterOrDigit)) return kPinRefused;
    // Eight characters give the starts 0, 1 and 2.
    for (std::size_t start = 0; start + kRunLength <= pin.size(); ++start) {
        const std::u16string_view run = pin.substr(start, kRunLength);
        // From '9' to '0' is a step of -9, so "567890" needs a test of its own.
        if (goesInStepsOf(0, run) || goesInStepsOf(1, run) || run == u"567890") return kPinRefused;
    }
    return kOk;
}

}  // namespace vela
