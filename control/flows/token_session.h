// A session with the card: reader, module, slot and login.
//
// The functions of this folder pass the codes of the layers below on unchanged, and leave their outputs alone
// when they fail. They throw when memory runs out, for the method's frame to report. `flags` are the
// method's.
#pragma once

#include "control/dialogs/pin.h"
#include "control/flows/certificate_choice.h"
#include "control/flows/token_certificate.h"
#include "support/result.h"

namespace vela {

inline constexpr VelaResultCode kNoReader = 5902;

/// One session, which ends with its scope. A new one is empty.
struct QXXVELA_CONTEXT {
    QXXVELA_CONTEXT() = default;
    QXXVELA_CONTEXT(const QXXVELA_CONTEXT&) = delete;
    QXXVELA_CONTEXT& operator=(const QXXVELA_CONTEXT&) = delete;
    ~QXXVELA_CONTEXT();

    QXXP11_Module module;
    QXXP11_Session session;
    CertificateChoice choice;
};

/// kNoReader, or WinSCard's own error.
int CheckReader();

/// Replaces the context's session by a new one, with the first module of pkcs11ModuleList that loads and
/// initialises. A failure leaves what it opened for QXXVELA_Final.
int QXXVELA_Init(QXXVELA_CONTEXT& context);

/// Makes at most one attempt to log in, and asks the user when the PIN is empty: the context must outlive the
/// dialog, whatever a script does meanwhile. A login that the process already has will do.
/// kP11SessionHandleInvalid when there is no session, or no longer.
int QXXVELA_InitLogin(QXXVELA_CONTEXT& context, const Pin& pin, int flags);

/// Logs in as QXXVELA_InitLogin does, but logs out first, so that the card judges the PIN even when the
/// process is logged in. `failedCount` gets the wrong tries so far, unless the PIN did not reach the card or
/// the session was lost.
int judgePinOnCard(QXXVELA_CONTEXT& context, const Pin& pin, int flags, int& failedCount);

/// Logs out, closes, unloads and empties the context, which ends the process's other sessions with that
/// module too. Always kOk.
int QXXVELA_Final(QXXVELA_CONTEXT& context) noexcept;

}  // namespace vela
