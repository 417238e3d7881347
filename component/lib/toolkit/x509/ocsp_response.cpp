#include "toolkit/x509/ocsp_response.h"

#include <algorithm>

#include "toolkit/core/asn1_values.h"
#include "toolkit/core/der.h"
#include "toolkit/core/setup.h"
#include "toolkit/x509/certificate.h"
#include "toolkit/x509/revocation.h"
#include "toolkit/x509/sequence_field.h"

namespace vela {
namespace {

constexpr int kResponseBytesField = 1;
constexpr int kResponseTypeField = 0;

constexpr std::size_t kNonceHeaderSize = 2;

int resultOfResponseStatus(int status) {
    switch (status) {
        case OCSP_RESPONSE_STATUS_SUCCESSFUL: return kOk;
        case OCSP_RESPONSE_STATUS_MALFORMEDREQUEST: return kOcspMalformedRequest;
        case OCSP_RESPONSE_STATUS_INTERNALERROR: return kOcspInternalError;
        case OCSP_RESPONSE_STATUS_TRYLATER: return kOcspTryLater;
        case OCSP_RESPONSE_STATUS_SIGREQUIRED: return kOcspSignatureRequired;
        case OCSP_RESPONSE_STATUS_UNAUTHORIZED: return kOcspUnauthorized;
        default: return kOcspOtherRefusal;
    }
}

int resultOfSingleResponse(OCSP_SINGLERESP* single) {
    int reason = OCSP_REVOKED_STATUS_NOSTATUS;
    switch (OCSP_single_get0_status(single, &reason, nullptr, nullptr, nullptr)) {
        case V_OCSP_CERTSTATUS_GOOD: return kOk;
        case V_OCSP_CERTSTATUS_REVOKED:
            return isReportedReason(reason) ? kCertRevoked + reason : kCertRevoked;
        default: return kOcspStatusUnknown;
    }
}

int qxxCrypt_OCSPCheckBasicResponse(const X509* responder, OCSP_BASICRESP* basic,
                                    std::optional<ByteView> nonce) {
    if (responder) QX_TRY(checkResponderId(basic, responder));
    if (!nonce) return kOk;
    const int at = OCSP_BASICRESP_get_ext_by_NID(basic, NID_id_pkix_OCSP_Nonce, -1);
    const auto echo = nonceIn(OCSP_BASICRESP_get_ext(basic, at));
    return echo && std::ranges::equal(*echo, *nonce) ? kOk : kOcspBadNonce;
}

}  // namespace

int decodeOcspResponse(ByteView der, OcspResponsePtr& out) {
    auto response = decodeDer<OcspResponsePtr>(der, d2i_OCSP_RESPONSE);
    if (!response) return kOcspUndecodable;
    QX_TRY(resultOfResponseStatus(OCSP_response_status(response.get())));
    out = std::move(response);
    return kOk;
}

int checkOcspResponse(OCSP_RESPONSE* response, const OcspQuestion& question) {
    HandlePtr key;
    if (question.responder) QX_TRY(wrapPublicKeyOf(question.responder, outPtr(key)));
    OcspBasicPtr basic;
    QX_TRY(qxxCrypt_OCSPGetVerifiedBasic(response, key.get(), question.subject, basic));
    QX_TRY(qxxCrypt_OCSPCheckBasicResponse(question.responder, basic.get(), question.nonce));
    const OCSP_CERTID* id = question.subject.id;
    for (OCSP_SINGLERESP* single : singleResponsesOf(basic.get())) {
        if (!id || qxxCrypt_OCSPCertIDCompare(id, OCSP_SINGLERESP_get0_id(single)) == 0)
            return resultOfSingleResponse(single);
    }
    return kOcspCertNotListed;
}

int qxxCrypt_OCSPCheckResponse(const QXXCryptHandle* hResponderCert, int length, const void* der) {
    return guarded([&] {
        OcspQuestion question;
        if (hResponderCert) QX_TRY(unwrap(hResponderCert, "hResponderCert", question.responder));
        if (!isRange(der, length)) return kBadArgument;
        QXXCrypt_Init();
        OcspResponsePtr response;
        QX_TRY(decodeOcspResponse(bytesOf(der, length), response));
        return checkOcspResponse(response.get(), question);
    });
}

int qxxCrypt_OCSPGetBasic(OCSP_RESPONSE* response, OcspBasicPtr& out) {
    if (!response) return kBadArgument;
    const auto* bytes = fieldOf<OCSP_RESPBYTES>(response, ASN1_ITEM_rptr(OCSP_RESPONSE), kResponseBytesField);
    if (!bytes) return kOcspNoResponseBytes;
    const auto* type = fieldOf<ASN1_OBJECT>(bytes, ASN1_ITEM_rptr(OCSP_RESPBYTES), kResponseTypeField);
    if (OBJ_obj2nid(type) != NID_id_pkix_OCSP_basic) return kOcspNotBasic;
    out.reset(OCSP_response_get1_basic(response));
    return out ? kOk : kOcspUndecodable;
}

int qxxCrypt_OCSPGetVerifiedBasic(OCSP_RESPONSE* response, const QXXCryptHandle* hPubKey,
                                  const OcspSubject& subject, OcspBasicPtr& out) {
    OcspBasicPtr basic;
    QX_TRY(qxxCrypt_OCSPGetBasic(response, basic));
    QX_TRY(qxxCrypt_OCSPBasicVerify(basic.get(), hPubKey, subject));
    out = std::move(basic);
    return kOk;
}

std::optional<ByteView> nonceIn(X509_EXTENSION* extension) {
    if (!extension) return std::nullopt;
    const ByteView value = stringBytes(X509_EXTENSION_get_data(extension));
    return value.subspan(std::min(value.size(), kNonceHeaderSize));
}

}  // namespace vela
