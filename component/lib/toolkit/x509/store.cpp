#include "toolkit/x509/store.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <new>

#include "support/guard.h"
#include "support/hex.h"
#include "support/log.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/der.h"
#include "toolkit/core/pem.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/key_properties.h"
#include "toolkit/x509/cert_list.h"
#include "toolkit/x509/cert_time.h"
#include "toolkit/x509/revocation.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCrypt";

using AuthorityKeyIdPtr = Owned<AUTHORITY_KEYID, AUTHORITY_KEYID_free>;
using StoreLock = Owned<X509_STORE, X509_STORE_unlock>;

StoreLock lock(X509_STORE* store) {
    X509_STORE_lock(store);
    return StoreLock{store};
}

/// Lends the first object of the type that `fits`. The store must be locked.
template <class Predicate>
X509_OBJECT* qxxCrypt_StoreFindObject(const X509_STORE* store, X509_LOOKUP_TYPE type, Predicate fits) {
    for (X509_OBJECT* object : itemsOf<X509_OBJECT>(X509_STORE_get0_objects(store))) {
        if (X509_OBJECT_get_type(object) == type && fits(object)) return object;
    }
    return nullptr;
}

AuthorityKeyIdPtr authorityKeyIdOf(const X509_CRL* crl) {
    return AuthorityKeyIdPtr{static_cast<AUTHORITY_KEYID*>(
        X509_CRL_get_ext_d2i(crl, NID_authority_key_identifier, nullptr, nullptr))};
}

/// Whether the two are of one issuer and one key, so that a store keeps only one of them.
bool qxxCrypt_CRLMatch(const X509_CRL* a, const X509_CRL* b) {
    if (X509_CRL_cmp(a, b) != 0) return false;
    const AuthorityKeyIdPtr first = authorityKeyIdOf(a);
    const AuthorityKeyIdPtr second = authorityKeyIdOf(b);
    if (!first || !second) return !first && !second;
    if (first->keyid && second->keyid && ASN1_OCTET_STRING_cmp(first->keyid, second->keyid) != 0)
        return false;
    return !first->serial || !second->serial || ASN1_INTEGER_cmp(first->serial, second->serial) == 0;
}

/// The value of the CRL's extension; NULL without one.
const ASN1_OCTET_STRING* extensionValue(const X509_CRL* crl, int nid) {
    const int index = X509_CRL_get_ext_by_NID(crl, nid, -1);
    return index < 0 ? nullptr : X509_EXTENSION_get_data(X509_CRL_get_ext(crl, index));
}

bool isDelta(const X509_CRL* crl) {
    return extensionValue(crl, NID_delta_crl) != nullptr;
}

/// Whether the two list the same certificates when nothing has changed between them: both base CRLs or both
/// delta CRLs, of one issuingDistributionPoint or both without one.
bool isSameScope(const X509_CRL* a, const X509_CRL* b) {
    if (isDelta(a) != isDelta(b)) return false;
    const ASN1_OCTET_STRING* first = extensionValue(a, NID_issuing_distribution_point);
    const ASN1_OCTET_STRING* second = extensionValue(b, NID_issuing_distribution_point);
    if (!first || !second) return !first && !second;
    return ASN1_OCTET_STRING_cmp(first, second) == 0;
}

bool isIssuedLater(const X509_CRL* a, const X509_CRL* b) {
    const auto first = momentOf(X509_CRL_get0_lastUpdate(a));
    const auto second = momentOf(X509_CRL_get0_lastUpdate(b));
    return first && (!second || *first > *second);
}

/// Whether `a` supersedes `b` of the same scope: by the higher cRLNumber where both have one, else by the
/// later thisUpdate.
bool isNewer(const X509_CRL* a, const X509_CRL* b) {
    using NumberPtr = Owned<ASN1_INTEGER, ASN1_INTEGER_free>;
    const auto numberOf = [](const X509_CRL* crl) {
        return NumberPtr{
            static_cast<ASN1_INTEGER*>(X509_CRL_get_ext_d2i(crl, NID_crl_number, nullptr, nullptr))};
    };
    const NumberPtr first = numberOf(a);
    const NumberPtr second = numberOf(b);
    if (first && second) return ASN1_INTEGER_cmp(first.get(), second.get()) > 0;
    return isIssuedLater(a, b);
}

bool namesAsIssuer(const X509_CRL* crl, const X509* cert) {
    return X509_NAME_cmp(X509_CRL_get_issuer(crl), X509_get_subject_name(cert)) == 0;
}

/// Whether the CRL points to the certificate by its name and, where they can have one, its key identifier.
/// Another CA of the same name may pass too.
bool qxxCrypt_CheckCRLIssuer(const X509_CRL* crl, X509* cert) {
    if (!namesAsIssuer(crl, cert)) return false;
    if (X509_CRL_get_version(crl) == X509_CRL_VERSION_1 || !X509_get0_subject_key_id(cert)) return true;
    const AuthorityKeyIdPtr id = authorityKeyIdOf(crl);
    return id && X509_check_akid(cert, id.get()) == X509_V_OK;
}

/// Whether the certificate's key verifies the CRL's signature. A failure leaves nothing in OpenSSL's queue.
bool isSignedBy(X509_CRL* crl, X509* cert) {
    EVP_PKEY* key = X509_get0_pubkey(cert);
    ERR_set_mark();
    const bool verified = key && X509_CRL_verify(crl, key) > 0;
    ERR_pop_to_mark();
    return verified;
}

/// The first certificate that `fits` and whose key has signed the CRL; else the first that fits, or NULL.
template <class Predicate>
X509* qxxCrypt_FindCRLIssuer(const X509_STORE* store, X509_CRL* crl, Predicate fits) {
    X509* first = nullptr;
    for (X509_OBJECT* object : itemsOf<X509_OBJECT>(X509_STORE_get0_objects(store))) {
        X509* cert = X509_OBJECT_get0_X509(object);
        if (X509_OBJECT_get_type(object) != X509_LU_X509 || !fits(crl, cert)) continue;
        if (isSignedBy(crl, cert)) return cert;
        if (!first) first = cert;
    }
    return first;
}

CertPtr qxxCrypt_GetCRLIssuer(X509_STORE* store, X509_CRL* crl) {
    const StoreLock locked = lock(store);
    if (X509* issuer = qxxCrypt_FindCRLIssuer(store, crl, qxxCrypt_CheckCRLIssuer)) return shareCert(issuer);
    // The name alone will do only for a store's first CRL.
    const bool hasCrl = qxxCrypt_StoreFindObject(store, X509_LU_CRL, [](X509_OBJECT*) { return true; });
    return hasCrl ? nullptr : shareCert(qxxCrypt_FindCRLIssuer(store, crl, namesAsIssuer));
}

/// OpenSSL keeps a certificate that it is given twice only once.
int qxxCrypt_StoreAddCert(X509_STORE* store, X509* cert) {
    return X509_STORE_add_cert(store, cert) ? kOk : kOutOfMemory;
}

/// Stores the CRL that `issuer` has signed, in place of the one of the same issuer, key and scope when it is
/// newer than that; an older one is left out.
int qxxCrypt_StoreAddCRL(X509_STORE* store, X509_CRL* crl, X509* issuer) {
    Owned<X509_OBJECT, X509_OBJECT_free> added{X509_OBJECT_new()};
    if (!added || !X509_OBJECT_set1_X509_CRL(added.get(), crl)) return kOutOfMemory;
    const StoreLock locked = lock(store);
    const auto isSameKind = [&](X509_CRL* stored) {
        return qxxCrypt_CRLMatch(stored, crl) && isSameScope(stored, crl) && isSignedBy(stored, issuer);
    };
    const auto isAsNew = [&](X509_OBJECT* object) {
        X509_CRL* stored = X509_OBJECT_get0_X509_CRL(object);
        return isSameKind(stored) && !isNewer(crl, stored);
    };
    if (qxxCrypt_StoreFindObject(store, X509_LU_CRL, isAsNew)) return kOk;
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
    // The new one goes in first, so that a failure cannot leave the issuer without a CRL.
    if (!sk_X509_OBJECT_push(objects, added.get())) return kOutOfMemory;
    const X509_OBJECT* successor = added.release();
    const auto isReplaced = [&](X509_OBJECT* object) {
        return object != successor && isSameKind(X509_OBJECT_get0_X509_CRL(object));
    };
    while (X509_OBJECT* replaced = qxxCrypt_StoreFindObject(store, X509_LU_CRL, isReplaced))
        X509_OBJECT_free(sk_X509_OBJECT_delete_ptr(objects, replaced));
    return kOk;
}

/// In hex; empty for a key that is not RSA.
std::string modulusOf(X509* cert) {
    HandlePtr key;
    OwnedBlob modulus;
    if (wrapPublicKeyOf(cert, outPtr(key)) == kOk) qxxCrypt_KeyGetModulus(key.get(), &modulus);
    return hexEncode(modulus.bytes());
}

int addVerifiedCrl(X509_STORE* store, X509_CRL* crl) {
    const CertPtr issuer = qxxCrypt_GetCRLIssuer(store, crl);
    if (!issuer) return kCrlIssuerNotFound;
    EVP_PKEY* key = X509_get0_pubkey(issuer.get());
    if (!key) return kCallFailed;
    if (X509_CRL_verify(crl, key) <= 0) {
        QX_DEBUG("CRL verify failed, N of public key = %s", modulusOf(issuer.get()).c_str());
        return kCrlSignatureInvalid;
    }
    return qxxCrypt_StoreAddCRL(store, crl, issuer.get());
}

/// Adds the objects of the PEM blocks that the text begins with. `none` is the code for a text without any.
template <class Owner, class Decoder, class Adder>
int addBlocks(X509_STORE* store, std::string_view text, const char* label, Decoder decoder, Adder add,
              int none) {
    if (text.empty()) return kOk;
    const char* cursor = text.data();
    for (int result = none;; result = kOk) {
        OwnedBlob der;
        const int read =
            qxxCrypt_PEMNextBlock(&cursor, text.data() + text.size(), label, &der.data, &der.length);
        if (read == kOutOfMemory) return read;
        const auto object = decodeDer<Owner>(der.bytes(), decoder);
        if (!object) return result;
        QX_TRY(add(store, object.get()));
    }
}

/// The store takes its own reference to the object, and the handle then gives up its one.
template <class Owner, class Adder>
int moveToStore(QXXCryptHandle* hStore, QXXCryptHandle* handle, const char* name, Adder add,
                CallSite site = {}) {
    return withObject<X509_STORE>(
        hStore, "hStore",
        [&](X509_STORE* store) {
            typename Owner::pointer object = nullptr;
            QX_TRY(unwrap(handle, name, object, site));
            QX_TRY(add(store, object));
            const Owner givenUp{object};
            handle->object = nullptr;
            return kOk;
        },
        site);
}

}  // namespace

int QXXCrypt_CreateStoreFromText(QXXCryptHandle** out, const char* certText, const char* crlText) {
    return guarded([&] {
        if (!out) return kBadArgument;
        QXXCrypt_Init();
        *out = nullptr;
        StorePtr store{X509_STORE_new()};
        if (!store) return kOutOfMemory;
        QX_TRY(addBlocks<CertPtr>(store.get(), textOf(certText), "CERTIFICATE", d2i_X509,
                                  qxxCrypt_StoreAddCert, kNotCertificate));
        QX_TRY(addBlocks<CrlPtr>(store.get(), textOf(crlText), "X509 CRL", d2i_X509_CRL, addVerifiedCrl,
                                 kNotCrl));
        return wrap(std::move(store), out);
    });
}

int QXXCrypt_AddCertToStore(QXXCryptHandle* hStore, QXXCryptHandle* hCert) {
    return moveToStore<CertPtr>(hStore, hCert, "hCert", qxxCrypt_StoreAddCert);
}

int QXXCrypt_AddCRLToStore(QXXCryptHandle* hStore, QXXCryptHandle* hCRL) {
    return moveToStore<CrlPtr>(hStore, hCRL, "hCRL", addVerifiedCrl);
}

int qxxCrypt_GetCRL(X509_STORE* store, X509* issuer, X509* cert, CrlPtr& out) {
    const StoreLock locked = lock(store);
    bool named = false;
    bool signedByIssuer = false;
    X509_CRL* chosen = nullptr;
    for (X509_OBJECT* object : itemsOf<X509_OBJECT>(X509_STORE_get0_objects(store))) {
        X509_CRL* crl = X509_OBJECT_get0_X509_CRL(object);
        if (!crl || !qxxCrypt_CheckCRLIssuer(crl, issuer)) continue;
        named = true;
        if (!isSignedBy(crl, issuer)) continue;
        signedByIssuer = true;
        // A delta CRL lists only what has changed since its base.
        if (isDelta(crl) || !crlCovers(crl, cert)) continue;
        if (!chosen || isIssuedLater(crl, chosen)) chosen = crl;
    }
    if (!chosen)
        return named && !signedByIssuer ? X509_V_ERR_CRL_SIGNATURE_FAILURE : X509_V_ERR_UNABLE_TO_GET_CRL;
    if (!X509_CRL_up_ref(chosen)) throw std::bad_alloc{};
    out.reset(chosen);
    return X509_V_OK;
}

StoreContextPtr newStoreContext(X509_STORE* store, X509* cert, STACK_OF(X509) * untrusted) {
    StoreContextPtr context{X509_STORE_CTX_new()};
    if (!context || !X509_STORE_CTX_init(context.get(), store, cert, untrusted)) throw std::bad_alloc{};
    return context;
}

}  // namespace vela
