#include "toolkit/x509/ocsp_extensions.h"

#include "toolkit/core/oid.h"
#include "toolkit/core/setup.h"
#include "toolkit/x509/extension_list.h"
#include "toolkit/x509/raw_extension.h"
#include "toolkit/x509/sequence_field.h"

namespace vela {
namespace {

constexpr int kTbsRequestField = 0;

// The place of the extensions in each of the four structures.
constexpr int kRequestExtensionsField = 3;
constexpr int kSingleRequestExtensionsField = 1;
constexpr int kResponseExtensionsField = 4;
constexpr int kSingleResponseExtensionsField = 4;

X509_EXTENSIONS*& extensionsOf(const OCSP_REQUEST* request) {
    const auto* info = fieldOf<OCSP_REQINFO>(request, ASN1_ITEM_rptr(OCSP_REQUEST), kTbsRequestField);
    return optionalFieldOf<X509_EXTENSIONS>(info, ASN1_ITEM_rptr(OCSP_REQINFO), kRequestExtensionsField);
}

X509_EXTENSIONS*& extensionsOf(const OCSP_ONEREQ* single) {
    return optionalFieldOf<X509_EXTENSIONS>(single, ASN1_ITEM_rptr(OCSP_ONEREQ),
                                            kSingleRequestExtensionsField);
}

const X509_EXTENSIONS* extensionsOf(const OCSP_BASICRESP* basic) {
    return fieldOf<X509_EXTENSIONS>(OCSP_resp_get0_respdata(basic), ASN1_ITEM_rptr(OCSP_RESPDATA),
                                    kResponseExtensionsField);
}

const X509_EXTENSIONS* extensionsOf(const OCSP_SINGLERESP* single) {
    return fieldOf<X509_EXTENSIONS>(single, ASN1_ITEM_rptr(OCSP_SINGLERESP), kSingleResponseExtensionsField);
}

/// The type that a getter asks for; NULL when the name is no OID or there is nowhere to put the value.
OidPtr typeAsked(const char* name, const QXXCryptBlob* value) {
    QXXCrypt_Init();
    return value ? oidFromText(name) : nullptr;
}

int readValue(const X509_EXTENSIONS* list, const ASN1_OBJECT* type, QXXCryptBlob* value, int* critical) {
    X509_EXTENSION* extension = firstExtension(list, type);
    return extension ? qxxCrypt_ExtensionValue(extension, value, critical) : kNotFound;
}

/// `noList` is the result when the list is NULL.
int readValue(const X509_EXTENSIONS* list, int noList, const char* name, QXXCryptBlob* value, int* critical) {
    const OidPtr type = typeAsked(name, value);
    if (!type) return kBadArgument;
    return list ? readValue(list, type.get(), value, critical) : noList;
}

template <class Reader>
int readBasic(const QXXCryptHandle* hResponse, Reader reader, CallSite site = {}) {
    const auto unpackAndRead = [&](OCSP_RESPONSE* response) {
        OcspBasicPtr basic;
        QX_TRY(qxxCrypt_OCSPGetBasic(response, basic));
        return reader(basic.get());
    };
    return withObject<OCSP_RESPONSE>(hResponse, "hResponse", unpackAndRead, site);
}

}  // namespace

int QXXCrypt_OCSPReqAddReqExtensionByOID(QXXCryptHandle* hRequest, const char* oid, const char* value,
                                         int critical) {
    return withObject<OCSP_REQUEST>(hRequest, "hRequest", [&](OCSP_REQUEST* request) {
        return qxxCryptSetExtensionByOID(extensionsOf(request), oid, value, critical);
    });
}

int QXXCrypt_OCSPReqAddSingleReqExtensionByOID(QXXCryptHandle* hRequest, const char* oid, const char* value,
                                               int critical) {
    return withObject<OCSP_REQUEST>(hRequest, "hRequest", [&](OCSP_REQUEST* request) {
        const OCSP_ONEREQ* first = OCSP_request_onereq_get0(request, 0);
        return first ? qxxCryptSetExtensionByOID(extensionsOf(first), oid, value, critical) : kCallFailed;
    });
}

int QXXCrypt_OCSPReqGetReqExtension(const QXXCryptHandle* hRequest, const char* name, int reserved,
                                    QXXCryptBlob* value, int* critical) {
    const int result = QXXCrypt_OCSPReqGetReqExtensionByOID(hRequest, name, reserved, value, critical);
    return result == kNotFound ? kOk : result;
}

int QXXCrypt_OCSPReqGetReqExtensionByOID(const QXXCryptHandle* hRequest, const char* name, int /*reserved*/,
                                         QXXCryptBlob* value, int* critical) {
    return withObject<OCSP_REQUEST>(hRequest, "hRequest", [&](const OCSP_REQUEST* request) {
        return readValue(extensionsOf(request), kCallFailed, name, value, critical);
    });
}

int QXXCrypt_OCSPReqGetSingleReqExtensionByOID(const QXXCryptHandle* hRequest, const char* name,
                                               int /*reserved*/, QXXCryptBlob* value, int* critical) {
    return withObject<OCSP_REQUEST>(hRequest, "hRequest", [&](OCSP_REQUEST* request) {
        const OCSP_ONEREQ* first = OCSP_request_onereq_get0(request, 0);
        return readValue(first ? extensionsOf(first) : nullptr, kCallFailed, name, value, critical);
    });
}

int QXXCrypt_OCSPRspGetRspExtension(const QXXCryptHandle* hResponse, const char* name, int reserved,
                                    QXXCryptBlob* value, int* critical) {
    return QXXCrypt_OCSPRspGetRspExtensionByOID(hResponse, name, reserved, value, critical);
}

int QXXCrypt_OCSPRspGetRspExtensionByOID(const QXXCryptHandle* hResponse, const char* name, int /*reserved*/,
                                         QXXCryptBlob* value, int* critical) {
    return readBasic(hResponse, [&](const OCSP_BASICRESP* basic) {
        return readValue(extensionsOf(basic), kOcspBadNonce, name, value, critical);
    });
}

int QXXCrypt_OCSPRspGetSingleRspExtensionByOID(const QXXCryptHandle* hResponse, const char* name,
                                               int /*reserved*/, QXXCryptBlob* value, int* critical) {
    return readBasic(hResponse, [&](OCSP_BASICRESP* basic) {
        const OidPtr type = typeAsked(name, value);
        if (!type) return kBadArgument;
        for (const OCSP_SINGLERESP* single : singleResponsesOf(basic)) {
            const X509_EXTENSIONS* list = extensionsOf(single);
            const int result = list ? readValue(list, type.get(), value, critical) : kNotFound;
            if (result != kNotFound) return result;
        }
        return kNotFound;
    });
}

}  // namespace vela
