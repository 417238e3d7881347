#include "toolkit/containers/cert_bag.h"

#include <algorithm>
#include <vector>

#include "toolkit/containers/pkcs7.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/memory.h"
#include "toolkit/core/setup.h"
#include "toolkit/x509/cert_list.h"

namespace vela {
namespace {

template <class Body>
int withBag(const QXXCryptHandle* hCerts, Body body, CallSite site = {}) {
    const auto ifBag = [&](PKCS7* message) { return holdsCertificates(message) ? body(message) : kNotPkcs7; };
    return withObject<PKCS7>(hCerts, "hCerts", ifBag, site);
}

int writeHandles(std::vector<HandlePtr> handles, QXXCryptHandle**& array, int& count) {
    void* block = handles.empty() ? nullptr : qxxCrypt_malloc(handles.size() * sizeof(void*));
    if (!block && !handles.empty()) return kOutOfMemory;
    array = static_cast<QXXCryptHandle**>(block);
    count = 0;
    for (HandlePtr& handle : handles) array[count++] = handle.release();
    return kOk;
}

}  // namespace

int QXXCrypt_CreatePKCS7(QXXCryptHandle** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        QXXCrypt_Init();
        return wrap(newSignedData(true), out);
    });
}

int QXXCrypt_PKCS7AddCertificate(QXXCryptHandle* hCerts, const QXXCryptHandle* hCert) {
    return withBag(hCerts, [&](PKCS7* bag) {
        X509* cert = nullptr;
        QX_TRY(unwrap(hCert, "hCert", cert));
        return PKCS7_add_certificate(bag, cert) ? kOk : kOutOfMemory;
    });
}

int QXXCrypt_PKCS7GetCertificateCount(const QXXCryptHandle* hCerts, int* count) {
    return withBag(hCerts, [&](const PKCS7* bag) {
        if (!count) return kBadArgument;
        *count = std::max(sk_X509_num(carriedCertificates(bag)), 0);
        return kOk;
    });
}

int QXXCrypt_PKCS7GetCertificate(const QXXCryptHandle* hCerts, int index, QXXCryptHandle** out) {
    return withBag(hCerts, [&](const PKCS7* bag) {
        X509* cert = sk_X509_value(carriedCertificates(bag), index);
        return cert && out ? wrap(shareCert(cert), out) : kBadArgument;
    });
}

int QXXCrypt_PKCS7GetCertificates(const QXXCryptHandle* hCerts, QXXCryptHandle** userCert,
                                  QXXCryptHandle*** others, int* otherCount) {
    return withBag(hCerts, [&](const PKCS7* bag) {
        const auto certs = itemsOf<X509>(carriedCertificates(bag));
        if (certs.empty() || !userCert || !others || !otherCount) return kBadArgument;
        const X509* endEntity = qxxCrypt_FindUserCert(carriedCertificates(bag));
        HandlePtr user;
        std::vector<HandlePtr> rest;
        for (X509* cert : certs) {
            HandlePtr& handle = cert == endEntity && !user ? user : rest.emplace_back();
            QX_TRY(wrap(shareCert(cert), outPtr(handle)));
        }
        QX_TRY(writeHandles(std::move(rest), *others, *otherCount));
        *userCert = user.release();
        return kOk;
    });
}

}  // namespace vela
