#include "toolkit/x509/ocsp_client.h"

#include <tuple>

#include "toolkit/core/coders.h"
#include "toolkit/core/hash_id.h"
#include "toolkit/core/setup.h"
#include "toolkit/x509/chain.h"

namespace vela {
namespace {

constexpr int kNonceSize = 16;

/// NULL on failure.
OcspRequestPtr qxxCrypt_OCSPBuildRequest(const X509* subject, const X509* issuer) {
    OcspRequestPtr request{OCSP_REQUEST_new()};
    OcspCertIdPtr id{OCSP_cert_to_id(EVP_sha1(), subject, issuer)};
    if (!request || !id || !OCSP_request_add0_id(request.get(), id.get())) return nullptr;
    std::ignore = id.release();
    return OCSP_request_add1_nonce(request.get(), nullptr, kNonceSize) ? std::move(request) : nullptr;
}

int newRequest(const QXXCryptHandle* hSubject, const QXXCryptHandle* hStore, const char* url,
               HandlePtr& hIssuer, OcspRequestPtr& request) {
    X509* subject = nullptr;
    QX_TRY(unwrap(hSubject, "hSubject", subject));
    if (textOf(url).empty()) return kBadArgument;
    QXXCrypt_Init();
    QX_TRY(QXXCrypt_GetCertIssuer(hSubject, hStore, outPtr(hIssuer)));
    request = qxxCrypt_OCSPBuildRequest(subject, static_cast<X509*>(hIssuer->object));
    return request ? kOk : kCallFailed;
}

/// The question borrows from the request.
int readQuestion(OCSP_REQUEST* request, const QXXCryptHandle* hResponderCert, OcspQuestion& question) {
    OCSP_ONEREQ* first = OCSP_request_onereq_get0(request, 0);
    if (!first) return kBadArgument;
    question.subject.id = OCSP_onereq_get0_id(first);
    const int at = OCSP_REQUEST_get_ext_by_NID(request, NID_id_pkix_OCSP_Nonce, -1);
    question.nonce = nonceIn(OCSP_REQUEST_get_ext(request, at));
    return hResponderCert ? unwrap(hResponderCert, "hResponderCert", question.responder) : kOk;
}

int signIfAsked(OCSP_REQUEST* request, const QXXCryptHandle* hSignerCert, const QXXCryptHandle* hSignKey) {
    if (!hSignKey || !hSignKey->object) return kOk;
    QX_TRY(checkHandle(hSignKey, "hSignKey", kHandlePrivateKey));
    X509* signer = nullptr;
    if (hSignerCert) QX_TRY(unwrap(hSignerCert, "hSignerCert", signer));
    return signOcspRequest(request, signer, hSignKey, kHashSha1);
}

}  // namespace

int QXXCrypt_CreateOCSPRequest(const QXXCryptHandle* /*hSignerCert*/, const QXXCryptHandle* hSubject,
                               const QXXCryptHandle* hStore, const char* url, int /*reserved*/,
                               QXXCryptHandle** out) {
    return guarded([&] {
        if (!out) return kBadArgument;
        HandlePtr hIssuer;
        OcspRequestPtr request;
        QX_TRY(newRequest(hSubject, hStore, url, hIssuer, request));
        return wrap(std::move(request), out);
    });
}

int QXXCrypt_OCSPVerifyCert(const QXXCryptHandle* hSignerCert, const QXXCryptHandle* hSignKey,
                            const QXXCryptHandle* hSubject, const QXXCryptHandle* hStore,
                            const QXXCryptHandle* hResponderCert, const char* url, int /*reserved*/,
                            QXXCryptBlob* rawResponse) {
    return guarded([&] {
        HandlePtr hIssuer;
        OcspRequestPtr request;
        QX_TRY(newRequest(hSubject, hStore, url, hIssuer, request));
        OcspQuestion question;
        QX_TRY(readQuestion(request.get(), hResponderCert, question));
        question.subject.issuer = static_cast<X509*>(hIssuer->object);
        QX_TRY(signIfAsked(request.get(), hSignerCert, hSignKey));

        Bytes body;
        QX_TRY(qxxCrypt_OCSPSendRequest(request.get(), url, body));
        if (rawResponse && !body.empty())
            QX_TRY(qxxCrypt_Base64EncodeBlob(body.data(), lengthOf(body), rawResponse));
        OcspResponsePtr response;
        QX_TRY(decodeOcspResponse(body, response));
        return checkOcspResponse(response.get(), question);
    });
}

int QXXCrypt_OCSPVerifyCertByOCSPReq(QXXCryptHandle* hRequest, const QXXCryptHandle* hSignerCert,
                                     const QXXCryptHandle* hSignKey, const QXXCryptHandle* hResponderCert,
                                     const char* url, int /*reserved*/, QXXCryptHandle** outResponse) {
    if (outResponse) *outResponse = nullptr;
    return withObject<OCSP_REQUEST>(hRequest, "hRequest", [&](OCSP_REQUEST* request) {
        if (textOf(url).empty() || !outResponse) return kBadArgument;
        QXXCrypt_Init();
        OcspQuestion question;
        QX_TRY(readQuestion(request, hResponderCert, question));
        QX_TRY(signIfAsked(request, hSignerCert, hSignKey));

        Bytes body;
        QX_TRY(qxxCrypt_OCSPSendRequest(request, url, body));
        OcspResponsePtr response;
        QX_TRY(decodeOcspResponse(body, response));
        QX_TRY(wrap(std::move(response), outResponse));
        return checkOcspResponse(static_cast<OCSP_RESPONSE*>((*outResponse)->object), question);
    });
}

}  // namespace vela
