/*
 * Frees and shares certificates by reference count, and picks the end-entity certificate of a list
 * by comparing names alone.
 */
#include "toolkit/x509/cert_list.h"

#include <algorithm>

#include "toolkit/core/asn1_values.h"

namespace vela {

void freeCertList(STACK_OF(X509) * list) {
    sk_X509_pop_free(list, X509_free);
}

CertPtr shareCert(X509* cert) {
    return CertPtr{cert && X509_up_ref(cert) ? cert : nullptr};
}

X509* qxxCrypt_FindUserCert(const STACK_OF(X509) * list) {
    const auto certs = itemsOf<X509>(list);
    // Must come before the search, which would pass over a lone self-signed certificate as its own
    // issuer.
    if (certs.size() == 1) return certs.front();
    for (X509* candidate : certs) {
        const auto isItsChild = [&](const X509* cert) {
            return X509_NAME_cmp(X509_get_issuer_name(cert), X509_get_subject_name(candidate)) == 0;
        };
        if (std::ranges::none_of(certs, isItsChild)) return candidate;
    }
    return nullptr;
}

}  // namespace vela
