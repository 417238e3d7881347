/*
 * Decodes, encodes and frees PKCS#7 messages and signer information, and supplies the method
 * tables for both. A message handle keeps its DER beside the open CryptoAPI message: decoding
 * stores the input, and encoding returns the stored bytes or fetches and stores them the first
 * time. Signer information keeps no such copy and is encoded anew on each call.
 */
#include "qxcapi/pkcs7.h"

#include "qxcapi/asn1_method.h"
#include "qxcapi/failure.h"
#include "qxcapi/fetch.h"
#include "qxcapi/provider.h"
#include "qxcapi/structure.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCAPIASN1Method";
constexpr ObjectForm kMessageForm{"PKCS7", "PKCS7", kNotPkcs7};
constexpr ObjectForm kSignerInfoForm{nullptr, nullptr, kMalformedData};

using MessagePtr = Owned<void, CryptMsgClose>;

// The new blob stays in a local owner until the bytes are in it, so a failed copy leaves
// `handle.der` as it was.
int cacheDer(QXXCAPIHandle& handle, ByteView der) {
    Block<QXXCryptBlob> cache{allocateZeroed<QXXCryptBlob>()};
    QX_TRY(writeBlob(*cache, der));
    handle.der = cache.release();
    return kOk;
}

int readMessage(ByteView der, QXXCAPIHandle** out) {
    // A message type of 0 lets CryptoAPI find the type from the data.
    MessagePtr message{
        CryptMsgOpenToDecode(kAsnEncoding, 0, 0, qxxCAPIGetDefaultContext(), nullptr, nullptr)};
    // TRUE marks the final piece: the whole DER goes in with one update.
    if (!message || !CryptMsgUpdate(message.get(), der.data(), lengthOf(der), TRUE)) {
        callFailed(kLogSource, message ? "CryptMsgUpdate" : "CryptMsgOpenToDecode");
        return kMalformedData;
    }
    CapiHandlePtr handle;
    // The handle first goes to a local owner. If caching the DER then fails, the handle and its
    // message are freed and `*out` is not touched.
    QX_TRY(wrap(std::move(message), kCapiPkcs7, qxxCAPI_ASN1_PKCS7Method(), outPtr(handle)));
    QX_TRY(cacheDer(*handle, der));
    *out = handle.release();
    return kOk;
}

int writeMessage(QXXCAPIHandle& handle, SecretBytes& der) {
    // A decoded message has its input stored, so it is given back byte for byte without asking
    // CryptoAPI.
    if (handle.der) {
        der.assign(handle.der->data, handle.der->data + handle.der->length);
        return kOk;
    }
    const auto encode = [&](BYTE* buffer, DWORD* size) {
        return CryptMsgGetParam(handle.object, CMSG_ENCODED_MESSAGE, 0, buffer, size);
    };
    if (fetchBytes(der, encode)) return cacheDer(handle, der);
    callFailed(kLogSource, "CryptMsgGetParam");
    return kMalformedData;
}

int freeMessage(QXXCAPIHandle* handle) {
    // `der` shares its union with `keyOps`, which wrap leaves NULL for messages, so it is NULL
    // until cacheDer sets it. The blob's bytes go first, then the blob, and the handle last
    // because both calls read it.
    QXXCAPI_FreeBlob(handle->der);
    qxxCAPI_free(handle->der);
    return freeOperation<MessagePtr>(handle);
}

int readSignerInfo(ByteView der, QXXCAPIHandle** out) {
    auto info = decodeStructure<CMSG_SIGNER_INFO>(PKCS7_SIGNER_INFO, der, 0);
    if (!info) return kMalformedData;
    return wrap(std::move(info), kCapiSignerInfo, qxxCAPI_ASN1_SignerInfoMethod(), out);
}

int writeSignerInfo(QXXCAPIHandle& handle, SecretBytes& der) {
    return encodeStructure(PKCS7_SIGNER_INFO, handle.object, der);
}

}  // namespace

const QXXCAPIASN1Method* qxxCAPI_ASN1_PKCS7Method() {
    static constexpr QXXCAPIASN1Method kMethod{
        encodeOperation<kMessageForm, writeMessage, Shortfall::kKeepLength>,
        decodeOperation<kMessageForm, readMessage>, nullptr, nullptr, freeMessage};
    return &kMethod;
}

const QXXCAPIASN1Method* qxxCAPI_ASN1_SignerInfoMethod() {
    static constexpr QXXCAPIASN1Method kMethod{encodeOperation<kSignerInfoForm, writeSignerInfo>,
                                               decodeOperation<kSignerInfoForm, readSignerInfo>, nullptr,
                                               nullptr, freeOperation<Block<CMSG_SIGNER_INFO>>};
    return &kMethod;
}

}  // namespace vela
