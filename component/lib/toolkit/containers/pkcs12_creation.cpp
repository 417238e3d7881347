#include "toolkit/containers/pkcs12_creation.h"

#include "support/guard.h"
#include "toolkit/containers/pkcs12.h"
#include "toolkit/core/der.h"
#include "toolkit/core/error_queue.h"
#include "toolkit/core/setup.h"
#include "toolkit/x509/cert_list.h"

namespace vela {

int qxxCrypt_P12Create(const QXXCryptHandle* hKey, const QXXCryptHandle* hCert,
                       const QXXCryptHandle* const* extraCerts, int extraCount, char** der, int* derLength,
                       const char* password) {
    return guarded([&] {
        EVP_PKEY* key = nullptr;
        X509* cert = nullptr;
        QX_TRY(unwrapKey(hKey, "hKey", kHandlePrivateKey, key));
        QX_TRY(unwrap(hCert, "hCert", cert));
        if (!isRange(extraCerts, extraCount) || !der || !derLength) return kBadArgument;
        QXXCrypt_Init();

        const CertListPtr extras{sk_X509_new_null()};
        for (int i = 0; i < extraCount; ++i) {
            X509* extra = nullptr;
            QX_TRY(unwrap(extraCerts[i], "hCert", extra));
            if (!X509_add_cert(extras.get(), extra, X509_ADD_FLAG_UP_REF)) return kOutOfMemory;
        }
        const Pkcs12Ptr p12{PKCS12_create(password, nullptr, key, cert, extras.get(), 0, 0, 0, 0, 0)};
        if (!p12) return lastErrorReason() == X509_R_KEY_VALUES_MISMATCH ? kKeyMismatch : kUnusableKey;

        Bytes encoded;
        QX_TRY(encodeDer(p12.get(), i2d_PKCS12, encoded));
        return writeBlock(encoded, der, derLength);
    });
}

}  // namespace vela
