#pragma once

namespace vela {

/// QXXCrypt_OCSPVerifyCert of the certificate, with every object as PEM or bare base64. The issuer joins the
/// PEM certificates of `storeText`, and may be empty when it is among them. The key and the responder may be
/// empty too. A signed request carries the certificate if the key is its own.
int QXXCrypt_OCSPVerifyCertByText(const char* certText, const char* keyText, const char* keyPassword,
                                  const char* issuerText, const char* storeText, const char* responderText,
                                  const char* url);

}  // namespace vela
