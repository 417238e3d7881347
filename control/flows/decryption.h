// Decrypting with the card's encryption key, in a session of its own. The ciphertext is PEM or bare base64;
// an empty one is kBadArgument.
#pragma once

#include <string_view>

#include "control/dialogs/pin.h"
#include "support/bytes.h"
#include "toolkit/core/blob.h"

namespace vela {

/// Opens CMS enveloped data.
int QXVELA_Decrypt(std::string_view envelope, const Pin& pin, int flags, OwnedBlob& out);

/// Opens one RSA block with PKCS#1 v1.5 padding.
int QXVELA_RSADecrypt(std::string_view block, const Pin& pin, int flags, SecretBytes& out);

}  // namespace vela
