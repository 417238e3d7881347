/*
 * Creates an empty X.509 certificate and fills in its fields one call at a time. The setters parse
 * their text or unwrap their second handle first, and then change the certificate behind the
 * handle. Extensions go straight into the certificate's own list, after which `finishExtension`
 * brings version and encoding into line. Nothing here signs, and a signature covers these fields,
 * so signing has to come after the last change.
 */
#include "toolkit/x509/cert_builder.h"

#include "toolkit/core/setup.h"
#include "toolkit/keys/key.h"
#include "toolkit/x509/field_values.h"
#include "toolkit/x509/name_parser.h"
#include "toolkit/x509/object_signature.h"
#include "toolkit/x509/raw_extension.h"
#include "toolkit/x509/sequence_field.h"
#include "toolkit/x509/signed_encoding.h"

namespace vela {
namespace {

/// The place of the extensions in a TBSCertificate.
constexpr int kExtensionsField = 9;

// Text that does not parse returns before the setter runs, so the old time stays. The setter
// copies the time, and `time` frees its own on return.
int setTime(X509* cert, const char* text, int (*setter)(X509*, const ASN1_TIME*)) {
    TimePtr time;
    QX_TRY(timeFromText(text, time));
    return setter(cert, time.get()) ? kOk : kCallFailed;
}

// Works as `setTime` does: the certificate gets a copy of the name, and the parsed one is freed
// here.
int setName(X509* cert, const char* text, int (*setter)(X509*, const X509_NAME*)) {
    NamePtr name;
    QX_TRY(nameFromText(text, name));
    return setter(cert, name.get()) ? kOk : kCallFailed;
}

// Returns a reference to the certificate's own pointer, not a copy of it, so a function that puts
// a new list there changes the certificate itself.
X509_EXTENSIONS*& extensionsOf(X509* cert) {
    const SignedParts parts = signedPartsOf(cert, ASN1_ITEM_rptr(X509));
    // The index counts from 0 at the version: the serial number is 1, the subject 5, the public
    // key 6 and the two unique identifiers 7 and 8, which puts the extensions at 9.
    return optionalFieldOf<X509_EXTENSIONS>(parts.content, parts.contentType, kExtensionsField);
}

// Must run after each change to the extensions. X.509 allows them only in version 3, and a new
// certificate starts as version 1.
int finishExtension(X509* cert) {
    if (!X509_set_version(cert, X509_VERSION_3)) return kCallFailed;
    // The list was changed through a pointer, not through an OpenSSL setter, so an encoding kept
    // from earlier has to be given up. Otherwise the certificate could be written out without the
    // new extension.
    encodeAfresh(cert);
    return kOk;
}

}  // namespace

int QXXCrypt_CreateCert(QXXCryptHandle** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        // This call takes no existing handle, so it can be a caller's first; the setup therefore
        // runs before the first OpenSSL object is made.
        QXXCrypt_Init();
        CertPtr cert{X509_new()};
        return cert ? wrap(std::move(cert), out) : kOutOfMemory;
    });
}

int QXXCrypt_CertSetSerialNumber(QXXCryptHandle* hCert, const char* serial) {
    return withObject<X509>(hCert, "hCert", [&](X509* cert) {
        IntegerPtr number;
        QX_TRY(serialFromText(serial, number));
        // OpenSSL stores a copy, so `number` is still freed here.
        return X509_set_serialNumber(cert, number.get()) ? kOk : kOutOfMemory;
    });
}

int QXXCrypt_CertSetNotBefore(QXXCryptHandle* hCert, const char* time) {
    return withObject<X509>(hCert, "hCert",
                            [&](X509* cert) { return setTime(cert, time, X509_set1_notBefore); });
}

int QXXCrypt_CertSetNotAfter(QXXCryptHandle* hCert, const char* time) {
    return withObject<X509>(hCert, "hCert",
                            [&](X509* cert) { return setTime(cert, time, X509_set1_notAfter); });
}

int QXXCrypt_CertSetSubjectName(QXXCryptHandle* hCert, const char* name) {
    return withObject<X509>(hCert, "hCert",
                            [&](X509* cert) { return setName(cert, name, X509_set_subject_name); });
}

int QXXCrypt_CertSetIssuerName(QXXCryptHandle* hCert, const char* name) {
    return withObject<X509>(hCert, "hCert",
                            [&](X509* cert) { return setName(cert, name, X509_set_issuer_name); });
}

int QXXCrypt_CertSetIssuer(QXXCryptHandle* hCert, const QXXCryptHandle* hIssuer) {
    return withObject<X509>(hCert, "hCert", [&](X509* cert) {
        X509* issuer = nullptr;
        QX_TRY(unwrap(hIssuer, "hIssuer", issuer));
        // Takes over only the issuer's subject name, the one that path building compares. No key
        // identifier is set, and the issuer's handle is not needed afterwards.
        return X509_set_issuer_name(cert, X509_get_subject_name(issuer)) ? kOk : kCallFailed;
    });
}

int QXXCrypt_CertSetPublicKey(QXXCryptHandle* hCert, const QXXCryptHandle* hPubKey) {
    return withObject<X509>(hCert, "hCert", [&](X509* cert) {
        EVP_PKEY* key = nullptr;
        QX_TRY(unwrapKey(hPubKey, "hPubKey", kHandlePublicKey, key));
        // The certificate holds on to the key by itself, so the caller may free `hPubKey` after
        // this.
        return X509_set_pubkey(cert, key) ? kOk : kCallFailed;
    });
}

int QXXCrypt_CertSetExtension(QXXCryptHandle* hCert, const char* name, const void* value, int critical) {
    return withObject<X509>(hCert, "hCert", [&](X509* cert) {
        // If this fails, `finishExtension` is not reached and the version stays as it was.
        QX_TRY(qxxCrypt_SetExtensionFromValue(extensionsOf(cert), name, value, critical));
        return finishExtension(cert);
    });
}

int QXXCrypt_CertSetOIDExtension(QXXCryptHandle* hCert, const char* oid, const char* hexValue, int critical) {
    return withObject<X509>(hCert, "hCert", [&](X509* cert) {
        QX_TRY(qxxCryptXSetExtensionByOID(extensionsOf(cert), oid, hexValue, critical));
        return finishExtension(cert);
    });
}

int QXXCrypt_CertAddExtendedKeyUsage(QXXCryptHandle* hCert, const char* purpose, int critical) {
    return withObject<X509>(hCert, "hCert", [&](X509* cert) {
        if (!extensionsOf(cert)) return kOutOfMemory;
        // The list is looked up again, because the function takes the certificate's own pointer
        // and not the value tested above.
        QX_TRY(qxxCrypt_AddExtendedKeyUsageOID(extensionsOf(cert), "extendedKeyUsage", purpose, critical));
        return finishExtension(cert);
    });
}

}  // namespace vela
