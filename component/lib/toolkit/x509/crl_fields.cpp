/*
 * Reads a CRL's issuer, its two times and single extensions as text. Each function unwraps the
 * handle, borrows the field from OpenSSL and passes it to the converter that fits its type, so
 * nothing taken from the CRL is freed here.
 */
#include "toolkit/x509/crl_fields.h"

#include "toolkit/core/oid.h"
#include "toolkit/core/setup.h"
#include "toolkit/x509/extension_list.h"
#include "toolkit/x509/name_text.h"

namespace vela {

int QXXCrypt_CRLGetIssuer(const QXXCryptHandle* hCRL, int reserved, char** out) {
    return withObject<X509_CRL>(hCRL, "hCRL", [&](const X509_CRL* crl) {
        return qxxCrypt_NameToText(X509_CRL_get_issuer(crl), reserved, out);
    });
}

int QXXCrypt_CRLGetLastUpdate(const QXXCryptHandle* hCRL, char* out, int reserved) {
    return withObject<X509_CRL>(hCRL, "hCRL", [&](const X509_CRL* crl) {
        return qxxCrypt_ASN1TimeToText(X509_CRL_get0_lastUpdate(crl), reserved, out);
    });
}

int QXXCrypt_CRLGetNextUpdate(const QXXCryptHandle* hCRL, char* out, int reserved) {
    return withObject<X509_CRL>(hCRL, "hCRL", [&](const X509_CRL* crl) {
        return qxxCrypt_ASN1TimeToText(X509_CRL_get0_nextUpdate(crl), reserved, out);
    });
}

// The name is resolved to an object identifier before the search. A name that cannot be resolved
// or a null list gives kBadArgument, while an extension the CRL does not have gives kNotFound.
int QXXCrypt_CRLGetExtension(const QXXCryptHandle* hCRL, const char* name, int /*reserved*/,
                             QXXCryptAttrList* list, int* critical) {
    return withObject<X509_CRL>(hCRL, "hCRL", [&](const X509_CRL* crl) {
        QXXCrypt_Init();
        const OidPtr type = oidFromText(name);
        if (!type || !list) return kBadArgument;
        X509_EXTENSION* extension = firstExtension(X509_CRL_get0_extensions(crl), type.get());
        return extension ? qxxCrypt_ExtensionToText(extension, list, critical) : kNotFound;
    });
}

}  // namespace vela
