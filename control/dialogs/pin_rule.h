#pragma once

#include <string_view>

#include "support/result.h"

namespace vela {

/// The typed PIN is empty, or breaks the rule.
inline constexpr VelaResultCode kPinRefused = 5909;

/// kPinRefused unless the PIN is 6 to 20 ASCII letters and digits, with no six in a row that are equal, that
/// ascend by one, or that are "567890".
int checkPinRule(std::u16string_view pin);

}  // namespace vela
