#include "toolkit/x509/request_builder.h"

#include <openssl/x509v3.h>

#include <string>

#include "toolkit/core/setup.h"
#include "toolkit/keys/key_creation.h"
#include "toolkit/x509/extension_builder.h"
#include "toolkit/x509/name_parser.h"
#include "toolkit/x509/name_text.h"
#include "toolkit/x509/object_signature.h"

namespace vela {
namespace {

constexpr int kShortestSignature = 16;

struct UsageName {
    int bit;
    const char* name;
};

constexpr UsageName kUsageNames[] = {{KU_DIGITAL_SIGNATURE, "digitalSignature"},
                                     {KU_KEY_ENCIPHERMENT, "keyEncipherment"},
                                     {KU_DATA_ENCIPHERMENT, "dataEncipherment"}};

void freeExtensions(X509_EXTENSIONS* list) {
    sk_X509_EXTENSION_pop_free(list, X509_EXTENSION_free);
}

/// Takes out the attribute from which X509_REQ_get_extensions reads.
void removeExtensionRequest(X509_REQ* request) {
    int at = X509_REQ_get_attr_by_NID(request, NID_ext_req, -1);
    if (at < 0) at = X509_REQ_get_attr_by_NID(request, NID_ms_ext_req, -1);
    if (at >= 0) X509_ATTRIBUTE_free(X509_REQ_delete_attr(request, at));
}

/// Adds an extension, given in the form of OpenSSL's configuration files, to those that are requested.
int requestExtension(X509_REQ* request, int nid, const char* text) {
    if (textOf(text).empty()) return kOk;
    QXXCrypt_Init();
    // Without a context, even an empty one, a text that refers to a section would crash OpenSSL.
    X509V3_CTX context{};
    const ExtensionPtr extension{X509V3_EXT_nconf_nid(nullptr, &context, nid, text)};
    const Owned<X509_EXTENSIONS, freeExtensions> requested{X509_REQ_get_extensions(request)};
    if (!extension || !requested) return kMalformedData;
    X509_EXTENSIONS* list = requested.get();
    QX_TRY(appendExtension(list, extension));
    removeExtensionRequest(request);
    return X509_REQ_add_extensions(request, list) ? kOk : kCallFailed;
}

std::string usageText(int keyUsage) {
    std::string text;
    for (const auto& [bit, name] : kUsageNames) {
        if (keyUsage > 0 && (keyUsage & bit)) text.append(text.empty() ? "" : ",").append(name);
    }
    return text;
}

int addChallengePassword(X509_REQ* request, std::string_view password) {
    if (password.empty()) return kOk;
    const int added = X509_REQ_add1_attr_by_NID(request, NID_pkcs9_challengePassword, V_ASN1_PRINTABLESTRING,
                                                bytesOf(password).data(), lengthOf(password));
    return added ? kOk : kCallFailed;
}

int checkKeys(const QXXCryptHandle* hPrivateKey, const QXXCryptHandle* hPublicKey, bool isSigned) {
    if (isSigned || (hPrivateKey && !hPublicKey))
        QX_TRY(checkHandle(hPrivateKey, "hPrivateKey", kHandlePrivateKey));
    return hPublicKey || !hPrivateKey ? checkHandle(hPublicKey, "hPublicKey", kHandlePublicKey) : kOk;
}

}  // namespace

int QXXCrypt_CreateCertRequest(QXXCryptHandle** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        QXXCrypt_Init();
        RequestPtr request{X509_REQ_new()};
        if (!request) return kOutOfMemory;
        if (!X509_REQ_set_version(request.get(), X509_REQ_VERSION_1)) return kCallFailed;
        return wrap(std::move(request), out);
    });
}

int QXXCrypt_GenerateCertRequest(const QXXCryptHandle* hPrivateKey, const QXXCryptHandle* hPublicKey,
                                 const char* subject, const char* altNames, const char* challengePassword,
                                 int options, int keyUsage, int hashId, QXXCryptHandle** out) {
    return guarded([&] {
        if (out) *out = nullptr;
        const bool isSigned = !(options & kRequestUnsigned);
        QX_TRY(checkKeys(hPrivateKey, hPublicKey, isSigned));
        if (!out) return kBadArgument;

        HandlePtr hReq;
        QX_TRY(QXXCrypt_CreateCertRequest(outPtr(hReq)));
        QX_TRY(QXXCrypt_CertReqSetSubject(hReq.get(), subject));
        HandlePtr publicHalf;
        if (!hPublicKey) QX_TRY(QXXCrypt_GetPublicKey(hPrivateKey, outPtr(publicHalf)));
        QX_TRY(QXXCrypt_CertReqSetPublicKey(hReq.get(), hPublicKey ? hPublicKey : publicHalf.get()));

        auto* request = static_cast<X509_REQ*>(hReq->object);
        QX_TRY(requestExtension(request, NID_key_usage, usageText(keyUsage).c_str()));
        QX_TRY(requestExtension(request, NID_subject_alt_name, altNames));
        QX_TRY(addChallengePassword(request, textOf(challengePassword)));
        if (isSigned) QX_TRY(QXXCrypt_SignObject(hReq.get(), hPrivateKey, hashId));
        *out = hReq.release();
        return kOk;
    });
}

int QXXCrypt_CertReqSetPublicKey(QXXCryptHandle* hReq, const QXXCryptHandle* hPubKey) {
    return withObject<X509_REQ>(hReq, "hReq", [&](X509_REQ* request) {
        EVP_PKEY* key = nullptr;
        QX_TRY(unwrapKey(hPubKey, "hPubKey", kHandlePublicKey, key));
        return X509_REQ_set_pubkey(request, key) ? kOk : kCallFailed;
    });
}

int QXXCrypt_CertReqSetSubject(QXXCryptHandle* hReq, const char* subject) {
    return withObject<X509_REQ>(hReq, "hReq", [&](X509_REQ* request) {
        const NamePtr name = qxxCrypt_NameFromText(textOf(subject));
        if (!name) return kMalformedData;
        return X509_REQ_set_subject_name(request, name.get()) ? kOk : kOutOfMemory;
    });
}

int QXXCrypt_CertReqSetSubjectAltNames(QXXCryptHandle* hReq, const char* altNames) {
    return withObject<X509_REQ>(hReq, "hReq", [&](X509_REQ* request) {
        return requestExtension(request, NID_subject_alt_name, altNames);
    });
}

int QXXCrypt_CertReqGetPublicKey(const QXXCryptHandle* hReq, QXXCryptHandle** out) {
    return withObject<X509_REQ>(hReq, "hReq", [&](X509_REQ* request) {
        if (!out) return kBadArgument;
        KeyPtr key{X509_REQ_get_pubkey(request)};
        return key ? wrapPublicKey(std::move(key), out) : kCallFailed;
    });
}

int QXXCrypt_CertReqGetSubject(const QXXCryptHandle* hReq, int reserved, char** out) {
    return withObject<X509_REQ>(hReq, "hReq", [&](const X509_REQ* request) {
        return qxxCrypt_NameToText(X509_REQ_get_subject_name(request), reserved, out);
    });
}

int QXXCrypt_CertReqGetHash(QXXCryptHandle* hReq, int hashId, QXXCryptBlob* out) {
    QX_TRY(checkHandle(hReq, "hReq", kHandleCertRequest));
    return qxxCrypt_ASN1_CertRequestGetHash(hReq, hashId, out);
}

int QXXCrypt_CertReqSetSignature(QXXCryptHandle* hReq, const void* signature, int length, int hashId) {
    QX_TRY(checkHandle(hReq, "hReq", kHandleCertRequest));
    if (!signature || length < kShortestSignature) return kBadArgument;
    return qxxCrypt_ASN1_CertRequestSetSignature(hReq, hashId, signature, length);
}

}  // namespace vela
