#include "qxcapi/certificate.h"

#include "qxcapi/asn1_method.h"
#include "qxcapi/failure.h"
#include "qxcapi/structure.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCAPIASN1Method";
constexpr ObjectForm kForm{"CERTIFICATE", "CERTIFICATE;X509 CERTIFICATE", kNotCertificate};

using CertContextPtr = Owned<const CERT_CONTEXT, CertFreeCertificateContext>;

int readCertificate(ByteView der, QXXCAPIHandle** out) {
    CertContextPtr cert{CertCreateCertificateContext(kAsnEncoding, der.data(), lengthOf(der))};
    if (cert) return wrap(std::move(cert), kCapiCertificate, qxxCAPI_ASN1_CertMethod(), out);
    callFailed(kLogSource, "CertCreateCertificateContext");
    return kMalformedData;
}

int writeCertificate(QXXCAPIHandle& handle, SecretBytes& der) {
    const auto* cert = static_cast<PCCERT_CONTEXT>(handle.object);
    der.assign(cert->pbCertEncoded, cert->pbCertEncoded + cert->cbCertEncoded);
    return kOk;
}

}  // namespace

const QXXCAPIASN1Method* qxxCAPI_ASN1_CertMethod() {
    static constexpr QXXCAPIASN1Method kMethod{encodeOperation<kForm, writeCertificate>,
                                               decodeOperation<kForm, readCertificate>, unsupportedOperation,
                                               unsupportedOperation, freeOperation<CertContextPtr>};
    return &kMethod;
}

}  // namespace vela
