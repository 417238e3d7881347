/*
 * Turns a certificate object into the forms that the flows need: raw DER, a decoded handle, PEM
 * text and key usage bits. All of them start from derOf, so an object without a certificate detail
 * reaches the toolkit as zero bytes, and the toolkit's code is the result.
 */
#include "control/flows/token_certificate.h"

#include "control/flows/flow_log.h"
#include "toolkit/core/pem.h"
#include "toolkit/text/object_codec.h"
#include "toolkit/x509/cert_fields.h"

namespace vela {
namespace {

constexpr auto& kLogSource = kFlowLogSource;

}  // namespace

// The view points into the object, so it holds only while the object lives and its detail is
// unchanged.
ByteView derOf(const QXXP11_Object& certificate) {
    const auto* detail = detailOf<QXXP11_CertificateDetail>(certificate);
    return detail ? ByteView{detail->value} : ByteView{};
}

int decodeCertificate(const QXXP11_Object& certificate, HandlePtr& out) {
    const ByteView der = derOf(certificate);
    return timed("QXXCrypt_DecodeObject", [&] {
        return QXXCrypt_DecodeObject(outPtr(out), kHandleCertificate, der.data(), lengthOf(der), 0, nullptr);
    });
}

int certificateAsPem(const QXXP11_Object& certificate, QXXCryptBlob& out) {
    const ByteView der = derOf(certificate);
    return QXXCrypt_PEMEncode(der.data(), lengthOf(der), &out, "CERTIFICATE");
}

// The caller keeps the decoded handle, and need not decode again for further tests.
int readKeyUsage(const QXXP11_Object& certificate, HandlePtr& hCert, int& usage) {
    QX_TRY(decodeCertificate(certificate, hCert));
    const int result = QXXCrypt_CertGetKeyUsage(hCert.get(), &usage);
    QX_DEBUG("QXXCrypt_CertGetKeyUsage %d %X", result, usage);
    return result;
}

}  // namespace vela
