/*
 * Climbs from a certificate to its issuers, one lookup in the store at a time. issuerOf finds each
 * next certificate, and appendIssuers collects them until it meets a self-signed one, a missing
 * issuer or one already in the list.
 */
#include "toolkit/x509/chain.h"

#include <algorithm>

#include "support/guard.h"
#include "toolkit/core/asn1_values.h"

namespace vela {
namespace {

CertPtr issuerOf(X509_STORE* store, X509* cert) {
    const StoreContextPtr context = newStoreContext(store, cert, nullptr);
    X509* issuer = nullptr;
    // The issuer comes with a reference of its own, which CertPtr takes. An error, below 0, looks
    // the same to callers as no issuer, 0.
    const int found = X509_STORE_CTX_get1_issuer(&issuer, context.get(), cert);
    return CertPtr{found > 0 ? issuer : nullptr};
}

bool contains(const CertListPtr& list, const X509* cert) {
    return std::ranges::any_of(itemsOf<X509>(list.get()),
                               [&](const X509* listed) { return X509_cmp(listed, cert) == 0; });
}

void append(const CertListPtr& list, X509* cert) {
    if (!X509_add_cert(list.get(), cert, X509_ADD_FLAG_UP_REF)) throw std::bad_alloc{};
}

/// Appends the issuers above `cert`, and tells whether they reach a self-signed one.
bool appendIssuers(const CertListPtr& chain, X509_STORE* store, X509* cert) {
    for (CertPtr issuer = issuerOf(store, cert); issuer; issuer = issuerOf(store, issuer.get())) {
        const bool isNew = !contains(chain, issuer.get());
        if (isNew) append(chain, issuer.get());
        // Tested before the repeat below, since a self-signed certificate in the store is found as
        // its own issuer: its chain has one entry and is complete. Two certificates that issued
        // each other end at the break, incomplete.
        if (X509_self_signed(issuer.get(), 0) == 1) return true;
        if (!isNew) break;
    }
    return false;
}

}  // namespace

int QXXCrypt_GetCertIssuer(const QXXCryptHandle* hSubject, const QXXCryptHandle* hStore,
                           QXXCryptHandle** out) {
    return withObject<X509>(hSubject, "hSubject", [&](X509* cert) {
        X509_STORE* store = nullptr;
        QX_TRY(unwrap(hStore, "hStore", store));
        if (!out) return kBadArgument;
        CertPtr issuer = issuerOf(store, cert);
        return issuer ? wrap(std::move(issuer), out) : kIssuerNotFound;
    });
}

int qxxCrypt_BuildChain(X509_STORE* store, X509* cert, int flags, STACK_OF(X509) * *chain, int* count) {
    return guarded([&] {
        if (!store || !cert || !chain) return kBadArgument;
        CertListPtr list{sk_X509_new_null()};
        if (!list) return kOutOfMemory;
        append(list, cert);
        const bool isComplete = appendIssuers(list, store, cert);
        if (!isComplete && (flags & kCompleteChainOnly)) list.reset();
        // Counted before release() empties `list`. A chain dropped above counts 0.
        if (count) *count = list ? sk_X509_num(list.get()) : 0;
        *chain = list.release();
        return kOk;
    });
}

}  // namespace vela
