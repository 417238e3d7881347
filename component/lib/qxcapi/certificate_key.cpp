#include "qxcapi/certificate_key.h"

#include "qxcapi/certificate.h"
#include "qxcapi/failure.h"
#include "qxcapi/fetch.h"
#include "qxcapi/key.h"
#include "qxcapi/provider.h"
#include "qxcapi/structure.h"
#include "support/c_string.h"
#include "support/code_page.h"
#include "support/heap.h"
#include "support/library.h"
#include "support/wide.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCAPI";
constexpr DWORD kCngProviderType = 0;

using CngImporter = decltype(&CryptImportPublicKeyInfoEx2);

/// A link may leave out either name, to mean the default.
int copyName(const wchar_t* name, char (&field)[kKeyNameCapacity]) {
    if (!name) return kOk;
    UtilBlock<char> narrow;
    if (utilWideToMultiByte(kCodePageAnsi, asUtf16(name), -1, outPtr(narrow)) <= 0)
        return callFailed(kLogSource, "WideCharToMultiByte");
    utilStrNCopy(field, narrow.get(), kKeyNameCapacity - 1);
    return kOk;
}

int importIntoProvider(CERT_PUBLIC_KEY_INFO& info, QXXCAPI_KeyRecord& record) {
    if (CryptImportPublicKeyInfo(record.provider, kAsnEncoding, &info, &record.key)) return kOk;
    return callFailed(kLogSource, "CryptImportPublicKeyInfo");
}

int importIntoCng(CngImporter import, CERT_PUBLIC_KEY_INFO& info, QXXCAPI_KeyRecord& record) {
    // Without the table the key could not be destroyed.
    QX_TRY(needCng(record));
    if (import(X509_ASN_ENCODING, &info, 0, nullptr, &record.cngPublicKey)) return kOk;
    return callFailed(kLogSource, "CryptImportPublicKeyInfoEx2");
}

int importAsLinked(const CRYPT_KEY_PROV_INFO& link, CERT_PUBLIC_KEY_INFO& info, QXXCAPI_KeyRecord& record) {
    record.providerType = link.dwProvType;
    QX_TRY(copyName(link.pwszContainerName, record.containerName));
    QX_TRY(copyName(link.pwszProvName, record.providerName));

    if (link.dwProvType == kCngProviderType) {
        const Library crypt32 = loadSystemLibrary("crypt32.dll");
        const auto import = findExport<CngImporter>(crypt32.get(), "CryptImportPublicKeyInfoEx2");
        if (import) return importIntoCng(import, info, record);
    }
    if (!CryptAcquireContextW(&record.provider, link.pwszContainerName, link.pwszProvName, link.dwProvType,
                              0)) {
        callFailed(kLogSource, "CryptAcquireContext");
        return kNoProvider;
    }
    return importIntoProvider(info, record);
}

}  // namespace

int QXXCAPI_GetCertPublicKey(const QXXCAPIHandle* hCert, QXXCAPIHandle** out) {
    return guarded(kLogSource, [&] {
        PCCERT_CONTEXT cert = nullptr;
        QX_TRY(unwrapCertificate(hCert, cert));
        if (!out) return kBadArgument;
        const auto link = fetchBlock<CRYPT_KEY_PROV_INFO>([&](void* buffer, DWORD* size) {
            return CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, buffer, size);
        });
        if (!link) return qxxGetPublicKey(hCert, out);

        KeyRecordPtr record = newKeyRecord(link->dwKeySpec);
        QX_TRY(importAsLinked(*link, cert->pCertInfo->SubjectPublicKeyInfo, *record));
        return wrapPublicKey(std::move(record), out);
    });
}

int qxxGetPublicKey(const QXXCAPIHandle* hCert, QXXCAPIHandle** out) {
    return guarded(kLogSource, [&] {
        PCCERT_CONTEXT cert = nullptr;
        QX_TRY(unwrapCertificate(hCert, cert));
        if (!out) return kBadArgument;
        KeyRecordPtr record = newKeyRecord(AT_KEYEXCHANGE);
        record->provider = qxxCAPIGetDefaultContext();
        if (!record->provider) return kNoProvider;
        QX_TRY(importIntoProvider(cert->pCertInfo->SubjectPublicKeyInfo, *record));
        return wrapPublicKey(std::move(record), out);
    });
}

}  // namespace vela
