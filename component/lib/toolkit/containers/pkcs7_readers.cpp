#include "toolkit/containers/pkcs7_readers.h"

#include "toolkit/containers/pkcs7.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/memory.h"
#include "toolkit/x509/cert_list.h"

namespace vela {
namespace {

/// NULL when there is none at the index.
PKCS7_SIGNER_INFO* signerInfoAt(PKCS7* message, int index) {
    return sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(message), index);
}

int signerCount(PKCS7* message) {
    return sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(message));
}

int shareFound(X509* cert, QXXCryptHandle** out) {
    return cert ? wrap(shareCert(cert), out) : kNotPkcs7;
}

}  // namespace

int QXXCrypt_PKCS7GetSignerInfoCount(const QXXCryptHandle* hSignature, int* count) {
    return withObject<PKCS7>(hSignature, "hSignature", [&](PKCS7* message) {
        if (!count) return kBadArgument;
        *count = signerCount(message);
        return kOk;
    });
}

int QXXCrypt_PKCS7GetSignerInfo(const QXXCryptHandle* hSignature, int index, QXXCryptHandle** out) {
    return withObject<PKCS7>(hSignature, "hSignature", [&](PKCS7* message) {
        if (!out) return kBadArgument;
        const PKCS7_SIGNER_INFO* info = signerInfoAt(message, index);
        if (!info) return kNoSignerInfo;
        SignerInfoPtr copy = copyOf(info);
        return copy ? wrap(std::move(copy), out) : kMalformedData;
    });
}

int QXXCrypt_PKCS7GetEncryptedDigest(const QXXCryptHandle* hSignature, int index, QXXCryptBlob* out) {
    return withObject<PKCS7>(hSignature, "hSignature", [&](PKCS7* message) {
        if (!out) return kBadArgument;
        const PKCS7_SIGNER_INFO* info = signerInfoAt(message, index);
        return info ? writeBlob(*out, stringBytes(info->enc_digest)) : kNoSignerInfo;
    });
}

int QXXCrypt_SignatureGetAlgorithm(const QXXCryptHandle* hSignature, int /*reserved*/, int index,
                                   char** name) {
    return withObject<PKCS7>(hSignature, "hSignature", [&](PKCS7* message) {
        if (!name) return kBadArgument;
        *name = nullptr;
        if (!PKCS7_type_is_signed(message)) return kNotSignedData;
        if (signerCount(message) <= 0) return kCallFailed;
        const PKCS7_SIGNER_INFO* info = signerInfoAt(message, index);
        if (!info) return kIndexOutOfRange;
        const int nid = OBJ_obj2nid(info->digest_alg->algorithm);
        return nid == NID_undef ? kCallFailed : writeText(name, OBJ_nid2sn(nid));
    });
}

int QXXCrypt_PKCS7GetContent(const QXXCryptHandle* hSignature, QXXCryptBlob* out) {
    return withObject<PKCS7>(hSignature, "hSignature", [&](PKCS7* message) {
        if (!out) return kBadArgument;
        if (!isSignedData(message) || !PKCS7_type_is_data(message->d.sign->contents)) return kNotPkcs7;
        if (const auto content = carriedContent(message)) return writeBlob(*out, *content);
        out->length = 0;
        return kOk;
    });
}

int QXXCrypt_PKCS7GetSignerCertificate(const QXXCryptHandle* hSignature, int index, QXXCryptHandle** out) {
    return withObject<PKCS7>(hSignature, "hSignature", [&](PKCS7* message) {
        if (!out) return kBadArgument;
        PKCS7_SIGNER_INFO* info = signerInfoAt(message, index);
        return shareFound(info ? PKCS7_cert_from_signer_info(message, info) : nullptr, out);
    });
}

int QXXCrypt_PKCS7GetUserCertificate(const QXXCryptHandle* hCerts, QXXCryptHandle** out) {
    return withObject<PKCS7>(hCerts, "hCerts", [&](PKCS7* message) {
        if (!out) return kBadArgument;
        return shareFound(qxxCrypt_FindUserCert(carriedCertificates(message)), out);
    });
}

int QXXCrypt_PKCS7GetCertChain(const QXXCryptHandle* hCerts, QXXCryptHandle** out) {
    return withObject<PKCS7>(hCerts, "hCerts", [&](PKCS7* message) {
        if (!out) return kBadArgument;
        STACK_OF(X509)* certs = carriedCertificates(message);
        if (sk_X509_num(certs) <= 0) return kNotPkcs7;
        Pkcs7Ptr chain = newSignedData(true);
        chain->d.sign->cert = X509_chain_up_ref(certs);
        return chain->d.sign->cert ? wrap(std::move(chain), out) : kOutOfMemory;
    });
}

int QXXCrypt_PKCS7AddSignerCertificate(QXXCryptHandle* hSignature, const QXXCryptHandle* hCert) {
    return withObjects<PKCS7, X509>(
        hSignature, "hSignature", hCert, "hCert", [&](PKCS7* message, X509* cert) {
            return !holdsCertificates(message) || PKCS7_add_certificate(message, cert) ? kOk : kOutOfMemory;
        });
}

}  // namespace vela
