/*
 * Ties RSA key records to the tables that key handles carry. One pair of tables lists what a
 * private or a public key can do, the other how it is encoded, decoded and freed. Decoding imports
 * the DER into a record and wraps it with both tables, and encoding exports the record that the
 * handle holds. The tables are static constants, so handles share them and never free them.
 */
#include "qxcapi/key.h"

#include "qxcapi/asn1_method.h"
#include "qxcapi/cipher.h"
#include "qxcapi/rsa_key.h"
#include "qxcapi/signature.h"

namespace vela {
namespace {

constexpr ObjectForm kPrivateKeyForm{
    "RSA PRIVATE KEY", "RSA PRIVATE KEY;DSA PUBLIC KEY;ENCRYPTED PRIVATE KEY;PRIVATE KEY", kUnusableKey};
constexpr ObjectForm kPublicKeyForm{"PUBLIC KEY", "PUBLIC KEY;RSA PUBLIC KEY;DSA PUBLIC KEY", kUnusableKey};

// Joins an import function and a wrap function into the shape that decodeOperation takes. An
// import that yields no record means malformed data; a record goes over to Wrap, which frees it if
// no handle can be made.
template <auto Import, auto Wrap>
int readKey(ByteView der, QXXCAPIHandle** out) {
    KeyRecordPtr record = Import(der);
    return record ? Wrap(std::move(record), out) : kMalformedData;
}

// The cast does not look at the tag. It holds because wrapPrivateKey and wrapPublicKey put these
// tables on handles of key records.
template <auto Export>
int writeKey(QXXCAPIHandle& handle, SecretBytes& der) {
    return Export(*static_cast<const QXXCAPI_KeyRecord*>(handle.object), der);
}

int unknownKeyType(const QXXCAPIHandle* /*hKey*/) {
    return -1;
}

}  // namespace

const QXXCAPIKeyOps* qxxCAPI_PrivateKeyCipherMethod() {
    // The entries are positional and must keep the order of the struct. `encrypt` and `decrypt`
    // have the same signature, so swapping them would still compile.
    static constexpr QXXCAPIKeyOps kOps{unsupportedOperation,
                                        QXXCAPI_PrivateDecrypt,
                                        QXXCAPI_PureSign,
                                        nullptr,
                                        QXXCAPI_KeySize,
                                        unknownKeyType,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &kOps;
}

const QXXCAPIKeyOps* qxxCAPI_PublicKeyCipherMethod() {
    // Here `encrypt` and `verify` are filled, the reverse of the private table, and the NULL in
    // third place is `sign`.
    static constexpr QXXCAPIKeyOps kOps{QXXCAPI_PublicEncrypt,
                                        unsupportedOperation,
                                        nullptr,
                                        QXXCAPI_PureVerify,
                                        QXXCAPI_KeySize,
                                        unknownKeyType,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &kOps;
}

const QXXCAPIASN1Method* qxxCAPI_ASN1_PrivateKeyMethod() {
    static constexpr QXXCAPIASN1Method kMethod{
        encodeOperation<kPrivateKeyForm, writeKey<qxxCAPI_ExportRSAPrivateKey>>,
        decodeOperation<kPrivateKeyForm, readKey<qxxCAPI_ImportRSAPrivateKey, wrapPrivateKey>>, nullptr,
        nullptr, freeOperation<KeyRecordPtr>};
    return &kMethod;
}

const QXXCAPIASN1Method* qxxCAPI_ASN1_PublicKeyMethod() {
    static constexpr QXXCAPIASN1Method kMethod{
        encodeOperation<kPublicKeyForm, writeKey<qxxCAPI_ExportRSAPublicKey>>,
        decodeOperation<kPublicKeyForm, readKey<qxxCAPI_ImportRSAPublicKey, wrapPublicKey>>, nullptr, nullptr,
        freeOperation<KeyRecordPtr>};
    return &kMethod;
}

// The tag and the tables have to change together: unwrap trusts the tag when it casts the object,
// while freeing goes by the table.
int wrapPrivateKey(KeyRecordPtr record, QXXCAPIHandle** out) {
    return wrap(std::move(record), kCapiPrivateKey, qxxCAPI_ASN1_PrivateKeyMethod(), out,
                qxxCAPI_PrivateKeyCipherMethod());
}

int wrapPublicKey(KeyRecordPtr record, QXXCAPIHandle** out) {
    return wrap(std::move(record), kCapiPublicKey, qxxCAPI_ASN1_PublicKeyMethod(), out,
                qxxCAPI_PublicKeyCipherMethod());
}

}  // namespace vela
