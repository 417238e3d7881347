// Questions to the card, each in a session of its own.
#pragma once

#include <string>
#include <vector>

#include "control/dialogs/pin.h"

namespace vela {

/// Has the card judge the PIN. `failedCount` is as for judgePinOnCard.
int QXVELA_VerifyPIN(const Pin& pin, int flags, int& failedCount);

/// kOk when the card has a signing certificate that tells its type, as velaCertGetCertType gives it.
int QXVELA_DetectCard(int flags, int& certType);

/// As PEM, the certificates whose key usage has every bit of `flags`.
int QXVELA_EnumCerts(int flags, std::vector<std::string>& out);

/// The slots that have a token. `descriptions` may be NULL.
int QXVELA_GetSlotCount(std::vector<std::string>* descriptions, int& count);

/// Without its padding, so it may be empty.
int QXVELA_GetSerialNumber(std::string& out);

}  // namespace vela
