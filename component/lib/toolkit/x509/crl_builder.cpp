/*
 * Creates an empty CRL and fills in its issuer, times and extensions. Each setter runs through
 * changeCrl, which unwraps the handle, applies the change and then has the CRL encoded afresh, so
 * that a later encoding or signature takes in the new value. Texts are parsed before the CRL is
 * touched.
 */
#include "toolkit/x509/crl_builder.h"

#include "toolkit/core/setup.h"
#include "toolkit/x509/certificate.h"
#include "toolkit/x509/field_values.h"
#include "toolkit/x509/name_parser.h"
#include "toolkit/x509/object_signature.h"
#include "toolkit/x509/sequence_field.h"
#include "toolkit/x509/signed_encoding.h"

namespace vela {
namespace {

/// The place of the extensions in a TBSCertList.
constexpr int kExtensionsField = 6;

/// A whole setter.
template <class Change>
int changeCrl(QXXCryptHandle* hCRL, Change change, CallSite site = {}) {
    // A change that fails returns at once, and the refresh is left out.
    const auto changeAndRefresh = [&](X509_CRL* crl) {
        QX_TRY(change(crl));
        encodeAfresh(crl);
        return kOk;
    };
    return withObject<X509_CRL>(hCRL, "hCRL", changeAndRefresh, site);
}

// OpenSSL's set1 functions copy the time, so the parsed one is freed here on return. A text that
// cannot be read leaves the CRL's time as it was.
int setTime(X509_CRL* crl, const char* text, int (*setter)(X509_CRL*, const ASN1_TIME*)) {
    TimePtr time;
    QX_TRY(timeFromText(text, time));
    return setter(crl, time.get()) ? kOk : kCallFailed;
}

int setIssuer(X509_CRL* crl, const X509_NAME* name) {
    return X509_CRL_set_issuer_name(crl, name) ? kOk : kOutOfMemory;
}

}  // namespace

int QXXCrypt_CreateCRL(QXXCryptHandle** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        QXXCrypt_Init();
        CrlPtr crl{X509_CRL_new()};
        return crl ? wrap(std::move(crl), out) : kOutOfMemory;
    });
}

// A CRL is issued under the name of the certificate whose key signs it, which is that
// certificate's subject and not its issuer.
int QXXCrypt_CRLSetIssuer(QXXCryptHandle* hCRL, const QXXCryptHandle* hIssuer) {
    return changeCrl(hCRL, [&](X509_CRL* crl) {
        X509* issuer = nullptr;
        QX_TRY(unwrap(hIssuer, "hIssuer", issuer));
        return setIssuer(crl, X509_get_subject_name(issuer));
    });
}

int QXXCrypt_CRLSetIssuerName(QXXCryptHandle* hCRL, const char* name) {
    return changeCrl(hCRL, [&](X509_CRL* crl) {
        NamePtr issuer;
        QX_TRY(nameFromText(name, issuer));
        return setIssuer(crl, issuer.get());
    });
}

int QXXCrypt_CRLSetLastUpdate(QXXCryptHandle* hCRL, const char* time) {
    return changeCrl(hCRL, [&](X509_CRL* crl) { return setTime(crl, time, X509_CRL_set1_lastUpdate); });
}

int QXXCrypt_CRLSetNextUpdate(QXXCryptHandle* hCRL, const char* time) {
    return changeCrl(hCRL, [&](X509_CRL* crl) { return setTime(crl, time, X509_CRL_set1_nextUpdate); });
}

int QXXCrypt_CRLSetExtension(QXXCryptHandle* hCRL, const char* name, const void* value, int critical) {
    return changeCrl(hCRL, [&](X509_CRL* crl) {
        const SignedParts parts = signedPartsOf(crl, ASN1_ITEM_rptr(X509_CRL));
        // This is a reference to the CRL's own pointer to its extensions. While there are none the
        // pointer is null, and adding the first one creates the list in its place.
        auto& list = optionalFieldOf<X509_EXTENSIONS>(parts.content, parts.contentType, kExtensionsField);
        QX_TRY(qxxCrypt_SetExtensionFromValue(list, name, value, critical));
        // X.509 allows extensions in a CRL from version 2 on. The version is raised after the
        // extension is in, so a rejected value does not change it.
        return X509_CRL_set_version(crl, X509_CRL_VERSION_2) ? kOk : kCallFailed;
    });
}

}  // namespace vela
