// The readers of a certificate that is given as text. Each fails as the decoder does, or as the reader of
// handles that it names. A text result is a new block for qxxCrypt_free.
#pragma once

namespace vela {

/// qxxCrypt_CertGetExtensionText.
int QXXCrypt_CertTextGetExtension(const char* certText, int kind, char** out);

/// QXXCrypt_CertGetSignatureAlgorithm.
int QXXCrypt_CertTextGetSignatureAlgorithm(const char* certText, int flags, char** out);

}  // namespace vela
