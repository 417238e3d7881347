// Signing data with the card. A signature is base64 text in lines; empty data is kBadArgument.
#pragma once

#include "control/flows/token_session.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/memory.h"

namespace vela {

/// A signing session opens without a login.
inline constexpr int kFlagNoLogin = 0x1000;

// Each of these two has a session of its own.

/// PKCS#7 signed data; the flags are also those of QXXCrypt_Sign.
int QXVELA_Sign(ByteView data, const Pin& pin, int flags, int hashFlag, Block<char>& out);

/// A bare signature; `hashFlag` is the flags of QXXCrypt_PureSign.
int QXVELA_PureSign(ByteView data, const Pin& pin, int flags, int hashFlag, Block<char>& out);

// The session that a control keeps between calls.

/// Opens a session, chooses the signing certificate and logs in. A failure leaves what it opened.
int QXVELA_SignInit(QXXVELA_CONTEXT& context, const Pin& pin, int flags);
int QXVELA_SignInitLogin(QXXVELA_CONTEXT& context, const Pin& pin, int flags);

/// kP11NoModule without a session, kNoUsableCertificate without a chosen certificate. Whatever uses a kept
/// session begins with this.
int checkKeptSession(const QXXVELA_CONTEXT& context);

/// As QXVELA_Sign.
int QXVELA_SignUpdate(QXXVELA_CONTEXT& context, ByteView data, int flags, int hashFlag, Block<char>& out);

/// The chosen certificate, as PEM.
int QXVELA_GetCachedCert(const QXXVELA_CONTEXT& context, OwnedBlob& out);

/// Empties the context. Always kOk.
int QXVELA_SignFinal(QXXVELA_CONTEXT& context) noexcept;

}  // namespace vela
