#include "toolkit/x509/certificate.h"

#include "toolkit/core/asn1_method.h"

namespace vela {
namespace {

/// OpenSSL would go on using the bytes that it decoded, even after a field has been changed.
X509* decodeEditable(X509** reused, const std::uint8_t** cursor, long length) {
    X509* cert = d2i_X509(reused, cursor, length);
    if (cert) i2d_re_X509_tbs(cert, nullptr);
    return cert;
}

int qxxCrypt_ASN1_EncodeCert(const QXXCryptHandle* handle, QXXCryptBlob* out, int flags, const void* extra) {
    return encodeHandle(handle, out, flags, i2d_X509, labelIfAsked(extra, "CERTIFICATE"));
}

int qxxCrypt_ASN1_DecodeCert(QXXCryptHandle** out, const void* data, int length, int flags, const void*) {
    return decodeHandle<CertPtr>(out, data, length, flags, decodeEditable, "CERTIFICATE;X509 CERTIFICATE",
                                 kNotCertificate);
}

constexpr auto qxxCrypt_ASN1_FreeCert = freeHandleOf<CertPtr>;

}  // namespace

const QXXCryptASN1Method* qxxCrypt_ASN1_CertMethod() {
    static constexpr QXXCryptASN1Method kMethod{qxxCrypt_ASN1_EncodeCert, qxxCrypt_ASN1_DecodeCert, nullptr,
                                                nullptr, qxxCrypt_ASN1_FreeCert};
    return &kMethod;
}

}  // namespace vela
