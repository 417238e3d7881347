/*
 * Copies the certificates of the current user's ROOT store into byte vectors, from a store opened
 * read-only that its owner closes on return.
 */
#include "toolkit/x509/system_roots.h"

#include <windows.h>

#include <wincrypt.h>

#include "support/owned.h"

namespace vela::platform {
namespace {

void closeStore(HCERTSTORE store) {
    CertCloseStore(store, 0);
}

}  // namespace

std::vector<Bytes> systemRoots() {
    const Owned<void, closeStore> store{CertOpenStore(
        CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, L"ROOT")};
    std::vector<Bytes> roots;
    if (!store) return roots;
    // Each call frees the context it is handed, so the bytes are copied out first; the NULL that
    // ends the loop leaves none to free.
    for (const CERT_CONTEXT* cert = nullptr; (cert = CertEnumCertificatesInStore(store.get(), cert));)
        roots.emplace_back(cert->pbCertEncoded, cert->pbCertEncoded + cert->cbCertEncoded);
    return roots;
}

}  // namespace vela::platform
