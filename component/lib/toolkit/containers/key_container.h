// The password-protected RSA key container that came before PKCS#12. It is read by position; of its fields
// only the encrypted key is understood. Some containers have one more SEQUENCE, which `extraElement` > 0
// says. A container of another layout, or one that is cut short, gives kDerStepFailed. The outputs are
// blocks for qxxCrypt_free.
#pragma once

#include "toolkit/core/der.h"
#include "toolkit/core/handle.h"

namespace vela {

/// A PKCS#12 of the container's key and the certificate, under the same password. kUnusableKey for a wrong
/// password, or the certificate of another key.
int qxxCrypt_LegacyContainerToP12(const void* container, int length, const char* password,
                                  const QXXCryptHandle* hCert, int extraElement, char** der, int* derLength);

/// A copy, header and all, of the one SEQUENCE that is wanted from a container of the second layout.
int qxxCrypt_LegacyContainerGetElement(const void* container, int length, int extraElement, char** element,
                                       int* elementLength);

}  // namespace vela
