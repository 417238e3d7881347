/*
 * Runs single operations on a PKCS#12 container that arrives as DER with its password. Every call
 * decodes and unpacks the container anew, fetches what it needs, and passes that to the signing,
 * validation, creation or encoding function. No state survives between calls; the handles are
 * released when the call returns.
 */
#include "toolkit/text/pkcs12_text.h"

#include "toolkit/containers/pkcs12_contents.h"
#include "toolkit/containers/pkcs12_creation.h"
#include "toolkit/containers/signed_data.h"
#include "toolkit/keys/key_properties.h"
#include "toolkit/keys/raw_signature.h"
#include "toolkit/text/from_text.h"
#include "toolkit/x509/store.h"
#include "toolkit/x509/validation.h"

namespace vela {
namespace {

// The decoder gets no password; it is QXXCrypt_P12Unpack that takes it. The unpacking has to
// succeed before a getter is called on the handle.
int unpack(const void* der, int length, const char* password, HandlePtr& p12) {
    QX_TRY(QXXCrypt_DecodeObject(outPtr(p12), kHandlePkcs12, der, length, 0, nullptr));
    return QXXCrypt_P12Unpack(p12.get(), password, 0);
}

// Leaves the private key alone, so a failure to fetch one cannot stop a caller that needs the
// certificate only. The container is released on return, while `cert` lives on with the caller.
int readCertificate(const void* der, int length, const char* password, HandlePtr& cert) {
    HandlePtr p12;
    QX_TRY(unpack(der, length, password, p12));
    return QXXCrypt_P12GetUserCertificate(p12.get(), 0, 0, outPtr(cert));
}

// The key and the certificate are fetched separately, so holding both here does not show that they
// belong together.
struct Identity {
    HandlePtr key;
    HandlePtr cert;
};

int readIdentity(const void* der, int length, const char* password, Identity& identity) {
    HandlePtr p12;
    QX_TRY(unpack(der, length, password, p12));
    // If the certificate then fails, `identity.key` is already set; the caller's Identity releases
    // it.
    QX_TRY(QXXCrypt_P12GetPrivateKey(p12.get(), 0, 0, outPtr(identity.key)));
    return QXXCrypt_P12GetUserCertificate(p12.get(), 0, 0, outPtr(identity.cert));
}

}  // namespace

int QXXCrypt_P12SignData(const void* der, int derLength, const char* password, const void* data, int length,
                         int flags, int /*reserved*/, int hashFlags, char** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        Identity signer;
        QX_TRY(readIdentity(der, derLength, password, signer));
        HandlePtr store;
        // The null text gives a store without certificates, so signing has a store handle to work
        // with but gets no further certificates from it.
        QX_TRY(QXXCrypt_CreateStoreFromText(outPtr(store), nullptr, nullptr));
        HandlePtr message;
        QX_TRY(QXXCrypt_Sign(signer.cert.get(), signer.key.get(), store.get(), data, length, flags, hashFlags,
                             outPtr(message)));
        return writeObjectText(message, out);
    });
}

int QXXCrypt_P12PureSign(const void* der, int derLength, const char* password, const void* data, int length,
                         int /*reserved1*/, int /*reserved2*/, int flags, char** outSignature,
                         char** outCert) {
    return guarded([&] {
        if (!outSignature || !outCert) return kBadArgument;
        Identity signer;
        QX_TRY(readIdentity(der, derLength, password, signer));
        // Of several keys and certificates, the first two need not be a pair.
        QX_TRY(qxxCrypt_CheckKeyMatch(signer.key.get(),
                                      X509_get0_pubkey(static_cast<X509*>(signer.cert->object))));
        OwnedBlob signature;
        // This signs the data with the key alone and yields the bare signature, not a PKCS#7
        // message. That is why the certificate is handed out beside it.
        QX_TRY(QXXCrypt_PureSign(signer.key.get(), data, length, flags, &signature));
        OwnedBlob text;
        // The empty label leaves out the armour lines, so the text is base64 only.
        QX_TRY(encodePem(signature.bytes(), {}, text));
        // The signature text waits in `text` until the certificate is written, the last step that
        // can fail. Handed out earlier, it would be left with the caller when this step failed.
        QX_TRY(writeObjectText(signer.cert, outCert));
        *outSignature = text.releaseText();
        return kOk;
    });
}

int QXXCrypt_P12CountUserCertificates(const void* der, int derLength, const char* password, int* count) {
    return guarded([&] {
        HandlePtr p12;
        QX_TRY(unpack(der, derLength, password, p12));
        // Neither the key nor a certificate is fetched, so the call does not depend on those
        // getters.
        return QXXCrypt_P12GetUserCertificateCount(p12.get(), 0, count);
    });
}

int QXXCrypt_P12Repack(const void* der, int derLength, const char* password, char** out, int* outLength) {
    return guarded([&] {
        Identity owner;
        QX_TRY(readIdentity(der, derLength, password, owner));
        // The null and the 0 pass no further certificates. A container with two keys and three
        // certificates comes out with one of each.
        return qxxCrypt_P12Create(owner.key.get(), owner.cert.get(), nullptr, 0, out, outLength, password);
    });
}

int QXXCrypt_P12ValidateCertificate(const void* der, int derLength, const char* password,
                                    const char* subjectPattern) {
    return guarded([&] {
        HandlePtr cert;
        QX_TRY(readCertificate(der, derLength, password, cert));
        // With kTimeUnchecked, a certificate is not turned down for having expired.
        return QXXCrypt_ValidateCertificate(cert.get(), subjectPattern, kTimeUnchecked);
    });
}

int QXXCrypt_P12GetUserCertificateText(const void* der, int derLength, const char* password,
                                       QXXCryptBlob* out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        HandlePtr cert;
        QX_TRY(readCertificate(der, derLength, password, cert));
        return encodeText(cert, *out);
    });
}

}  // namespace vela
