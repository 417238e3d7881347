#include "pkcs11/key_agreement.h"

#include <openssl/asn1.h>

#include <array>

#include "pkcs11/attributes.h"
#include "pkcs11/search.h"
#include "support/log.h"

namespace vela {
namespace {

constexpr CK_ULONG kDefaultSecretLength = 32;

/// The number under which some cards offer CKM_ECDH1_DERIVE.
constexpr CK_MECHANISM_TYPE kOtherEcdhMechanism = 0x1043;

void dump(const char* name, ByteView bytes) {
    qxlog_hexdump(kLogDebug, name, bytes.data(), lengthOf(bytes));
}

Bytes asOctetString(ByteView content) {
    Bytes der(ASN1_object_size(0, lengthOf(content), V_ASN1_OCTET_STRING) - content.size());
    std::uint8_t* header = der.data();
    ASN1_put_object(&header, 0, lengthOf(content), V_ASN1_OCTET_STRING, V_ASN1_UNIVERSAL);
    der.insert(der.end(), content.begin(), content.end());
    return der;
}

/// Cards differ in the form in which they take the peer's point, so each is offered in turn.
CK_RV derive(const QXXP11_Session& session, CK_OBJECT_HANDLE key, ByteView point,
             CK_ECDH1_DERIVE_PARAMS parameters, CK_ULONG length, CK_OBJECT_HANDLE& secret) {
    const CK_OBJECT_CLASS secretClass = CKO_SECRET_KEY;
    const CK_KEY_TYPE secretType = CKK_GENERIC_SECRET;
    std::array attributes{numberAttribute(CKA_CLASS, &secretClass), flagAttribute(CKA_TOKEN, false),
                          flagAttribute(CKA_PRIVATE, false), flagAttribute(CKA_SENSITIVE, false),
                          numberAttribute(CKA_KEY_TYPE, &secretType), numberAttribute(CKA_VALUE_LEN, &length),
                          // Where the default is otherwise, the secret could not be read.
                          flagAttribute(CKA_EXTRACTABLE, true)};
    CK_MECHANISM mechanism{CKM_ECDH1_DERIVE, &parameters, sizeof parameters};
    const auto attempt = [&] {
        return call(session, &CK_FUNCTION_LIST::C_DeriveKey, &mechanism, key, attributes.data(),
                    countOf(attributes), &secret);
    };

    const Bytes wrapped = asOctetString(point);
    CK_RV rv = CKR_OK;
    for (const ByteView form : {ByteView{wrapped}, point, point.subspan(1)}) {
        dump("pPublicData", form);
        parameters.pPublicData = asInput(form.data());
        parameters.ulPublicDataLen = countOf(form);
        rv = attempt();
        if (rv == CKR_MECHANISM_INVALID && form.data() == wrapped.data()) {
            mechanism.mechanism = kOtherEcdhMechanism;
            rv = attempt();
        }
        if (reported("C_DeriveKey", rv) == CKR_OK) break;
    }
    return rv;
}

}  // namespace

int QXXP11_ECDHComputeKey(QXXP11_Session* session, QXXP11_Object* key, const std::uint8_t* peerPoint,
                          CK_ULONG peerLen, const std::uint8_t* sharedData, CK_ULONG sharedLen,
                          unsigned kdfSelector, std::uint8_t* out, const CK_ULONG* outLen) {
    return withSession(__func__, session, [&]() -> CK_RV {
        if (!key || !peerPoint || peerLen == 0 || !out) return kBadArgument;
        const CK_ULONG length = outLen && *outLen > 0 ? *outLen : kDefaultSecretLength;
        CK_ECDH1_DERIVE_PARAMS parameters{};
        parameters.kdf = kdfSelector == kEcdhSha1Kdf ? CKD_SHA1_KDF : CKD_NULL;
        if (sharedData && sharedLen > 0) {
            parameters.pSharedData = asInput(sharedData);
            parameters.ulSharedDataLen = sharedLen;
            dump("pSharedData", {sharedData, sharedLen});
        }
        const ByteView point{peerPoint, peerLen};
        dump("EphemeralPubKey", point);

        QX_TRY(checkAccess(*session, *key));
        if (key->handle == CK_INVALID_HANDLE) {
            auto attributes =
                findTemplate(kObjectPrivateKey, key->isPrivate, labelAttribute(*session, key->label));
            QX_TRY(findOne(*session, attributes, key->handle));
        }
        CK_OBJECT_HANDLE secret = CK_INVALID_HANDLE;
        QX_TRY(derive(*session, key->handle, point, parameters, length, secret));

        CK_ATTRIBUTE value{CKA_VALUE, out, length};
        QX_TRY(reported("C_GetAttributeValue", AttributeReader(*session, secret).query({&value, 1})));
        // The caller is not told the length, and would take the rest of its buffer for secret.
        return value.ulValueLen == length ? CKR_OK : CKR_KEY_SIZE_RANGE;
    });
}

}  // namespace vela
