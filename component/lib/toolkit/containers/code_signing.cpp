#include "toolkit/containers/code_signing.h"

#include <openssl/err.h>

#include <algorithm>
#include <tuple>

#include "support/guard.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/pkcs7_signer.h"
#include "toolkit/core/oid.h"
#include "toolkit/core/setup.h"
#include "toolkit/keys/sign_flags.h"
#include "toolkit/x509/store.h"

namespace vela {
namespace {

constexpr char kIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
constexpr int kPrimitive = 0;
constexpr int kTextTag = 0;

int qxxCrypt_PKCS7CodeSign(const Signer& signer, ByteView content, int flags, Pkcs7Ptr& message) {
    message = newSignedData(flags & kSignDetached);
    PKCS7_SIGNER_INFO* info = nullptr;
    QX_TRY(prepareSignature(message.get(), signer, flags, kHashMd5, info));
    if (!(flags & kSignAttributes)) {
        OidPtr type = oidFromText(kIndirectDataOid);
        if (!type || !PKCS7_add_attrib_content_type(info, type.get()))
            return signingFailure(ERR_R_MALLOC_FAILURE);
        std::ignore = type.release();
    }
    return qxxCrypt_PKCS7DataFinal(message.get(), signer.hKey, content);
}

Bytes taggedText(ByteView text) {
    Bytes der(ASN1_object_size(kPrimitive, lengthOf(text), kTextTag));
    std::uint8_t* cursor = der.data();
    ASN1_put_object(&cursor, kPrimitive, lengthOf(text), kTextTag, V_ASN1_CONTEXT_SPECIFIC);
    std::ranges::copy(text, cursor);
    return der;
}

Bytes bmpText(ByteView characters) {
    Bytes text;
    for (const std::uint8_t character : characters) text.insert(text.end(), {0, character});
    return text;
}

}  // namespace

int QXXCrypt_CodeSignHash(const QXXCryptHandle* hCert, const QXXCryptHandle* hKey,
                          const QXXCryptHandle* hStore, const void* hash, int length, int /*reserved*/,
                          const char* /*programName*/, const char* /*moreInfoUrl*/, int /*hashId*/,
                          QXXCryptHandle** out) {
    return withObject<X509_STORE>(hStore, "hStore", [&](X509_STORE* store) {
        Signer signer;
        QX_TRY(unwrapSigner(hCert, hKey, signer));
        if (!isRange(hash, length) || !out) return kBadArgument;
        QXXCrypt_Init();

        QX_TRY(findIssuers(store, signer));
        Pkcs7Ptr message;
        QX_TRY(qxxCrypt_PKCS7CodeSign(signer, bytesOf(hash, length), kSignDetached, message));
        return wrap(std::move(message), out);
    });
}

OpusInfo qxxCrypt_OpusInfoNew() {
    return {};
}

OpusInfo qxxCrypt_OpusInfoBuild(const char* programName, const char* moreInfoUrl) {
    OpusInfo info = qxxCrypt_OpusInfoNew();
    if (programName) info.programName = taggedText(bmpText(bytesOf(programName)));
    if (moreInfoUrl) info.moreInfoUrl = taggedText(bytesOf(moreInfoUrl));
    return info;
}

}  // namespace vela
