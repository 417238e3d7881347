/*
 * Asks about a certificate over OCSP with its inputs given as text. Each text that is given
 * becomes a handle that lives until the lambda returns. The issuer joins the certificates of the
 * store text in one store, and the result of QXXCrypt_OCSPVerifyCert is passed back unchanged.
 */
#include "toolkit/text/ocsp_text.h"

#include "toolkit/keys/key_properties.h"
#include "toolkit/text/from_text.h"
#include "toolkit/x509/ocsp_client.h"
#include "toolkit/x509/store.h"

namespace vela {

int QXXCrypt_OCSPVerifyCertByText(const char* certText, const char* keyText, const char* keyPassword,
                                  const char* issuerText, const char* storeText, const char* responderText,
                                  const char* url) {
    return readFromText(kHandleCertificate, certText, [&](const QXXCryptHandle* cert) {
        HandlePtr key;
        QX_TRY(decodeTextIfGiven(kHandlePrivateKey, keyText, key, keyPassword));
        HandlePtr issuer;
        QX_TRY(decodeTextIfGiven(kHandleCertificate, issuerText, issuer));
        HandlePtr store;
        QX_TRY(QXXCrypt_CreateStoreFromText(outPtr(store), storeText, nullptr));
        if (issuer) QX_TRY(QXXCrypt_AddCertToStore(store.get(), issuer.get()));
        HandlePtr responder;
        QX_TRY(decodeTextIfGiven(kHandleCertificate, responderText, responder));

        // X509_get0_pubkey only lends the key: it stays the certificate's own and must not be
        // freed here.
        const EVP_PKEY* certKey = X509_get0_pubkey(static_cast<const X509*>(cert->object));
        // A key that does not match is still passed on, but with a null signer certificate beside
        // it.
        const QXXCryptHandle* signer = qxxCrypt_CheckKeyMatch(key.get(), certKey) == kOk ? cert : nullptr;
        return QXXCrypt_OCSPVerifyCert(signer, key.get(), cert, store.get(), responder.get(), url, 0,
                                       nullptr);
    });
}

}  // namespace vela
