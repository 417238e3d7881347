#include "toolkit/text/certificate_text.h"

#include "toolkit/text/from_text.h"
#include "toolkit/x509/cert_fields.h"
#include "toolkit/x509/extension_text.h"

namespace vela {

int QXXCrypt_CertTextGetExtension(const char* certText, int kind, char** out) {
    return readFromText(kHandleCertificate, certText, qxxCrypt_CertGetExtensionText, kind, out);
}

int QXXCrypt_CertTextGetSignatureAlgorithm(const char* certText, int flags, char** out) {
    return readFromText(kHandleCertificate, certText, QXXCrypt_CertGetSignatureAlgorithm, flags, out);
}

}  // namespace vela
