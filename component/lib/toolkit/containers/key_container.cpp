#include "toolkit/containers/key_container.h"

#include <openssl/asn1.h>

#include <span>

#include "support/guard.h"
#include "toolkit/containers/pkcs12_creation.h"
#include "toolkit/keys/des.h"
#include "toolkit/keys/hash.h"
#include "toolkit/keys/key_creation.h"

namespace vela {
namespace {

constexpr std::size_t kLongestKeyBlock = 1024;
constexpr std::uint8_t kPublicExponent[] = {0x01, 0x00, 0x01};

enum Action { kEnter, kSkip, kSkipExtra };

struct Step {
    Action action;
    int tag;
};

constexpr Step kPathToKeyBlock[] = {
    {kEnter, V_ASN1_SEQUENCE},       {kEnter, V_ASN1_SEQUENCE},    {kSkip, V_ASN1_PRINTABLESTRING},
    {kSkip, V_ASN1_INTEGER},         {kSkip, V_ASN1_SEQUENCE},     {kSkip, V_ASN1_SEQUENCE},
    {kSkip, V_ASN1_SEQUENCE},        {kSkip, V_ASN1_ENUMERATED},   {kSkip, V_ASN1_PRINTABLESTRING},
    {kSkip, V_ASN1_SEQUENCE},        {kSkip, V_ASN1_OCTET_STRING}, {kEnter, V_ASN1_SEQUENCE},
    {kSkipExtra, V_ASN1_SEQUENCE},   {kEnter, V_ASN1_SEQUENCE},    {kEnter, V_ASN1_PRINTABLESTRING},
    {kSkip, V_ASN1_GENERALIZEDTIME}, {kSkip, V_ASN1_ENUMERATED},   {kSkip, V_ASN1_BIT_STRING},
    {kSkip, V_ASN1_ENUMERATED},      {kEnter, kAnyDerTag},         {kEnter, V_ASN1_SEQUENCE},
    {kSkip, V_ASN1_SEQUENCE},
};

constexpr Step kPathToPrimes[] = {
    {kEnter, V_ASN1_SEQUENCE}, {kSkip, V_ASN1_INTEGER}, {kSkip, V_ASN1_INTEGER}};

constexpr Step kPathToElement[] = {
    {kEnter, V_ASN1_SEQUENCE},     {kSkip, V_ASN1_PRINTABLESTRING}, {kSkip, V_ASN1_ENUMERATED},
    {kSkip, V_ASN1_SEQUENCE},      {kSkip, V_ASN1_SEQUENCE},        {kEnter, V_ASN1_SEQUENCE},
    {kSkipExtra, V_ASN1_SEQUENCE}, {kEnter, V_ASN1_SEQUENCE},       {kSkip, V_ASN1_SEQUENCE},
    {kSkip, V_ASN1_BIT_STRING},    {kSkip, V_ASN1_SEQUENCE},
};

/// A position in some DER, which never passes its end.
class Walk {
public:
    explicit Walk(ByteView der) : cursor_(der.data()), end_(der.data() + der.size()) {}

    const std::uint8_t* position() const { return cursor_; }

    int follow(std::span<const Step> path, bool hasExtra = false) {
        int length = 0;
        for (const auto& [action, tag] : path) {
            if (action != kSkipExtra || hasExtra) QX_TRY(step(tag, action != kEnter, length));
        }
        return kOk;
    }

    /// Skips an element and lends its content.
    int take(int tag, ByteView& content) {
        int length = 0;
        QX_TRY(step(tag, true, length));
        content = {cursor_ - length, cursor_};
        return kOk;
    }

private:
    int step(int tag, bool skip, int& length) {
        return qxxCrypt_DERStep(&cursor_, toInt(end_ - cursor_), tag, skip, &length);
    }

    const std::uint8_t* cursor_;
    const std::uint8_t* end_;
};

/// The SHA-1 of the password is the key of 16 bytes, then half of the IV, which is that half twice.
int decryptKeyBlock(ByteView encrypted, std::string_view password, SecretBytes& clear) {
    if (encrypted.empty() || encrypted.size() > kLongestKeyBlock) return kUnusableKey;
    SecretBytes digest(hashById(kHashSha1)->size);
    QXXCryptBlob intoDigest{lengthOf(digest), digest.data()};
    HandlePtr hash;
    QX_TRY(QXXCrypt_HashInit(outPtr(hash), kHashSha1));
    QX_TRY(QXXCrypt_HashUpdate(hash.get(), password.data(), lengthOf(password)));
    QX_TRY(finishHash(hash, intoDigest));

    const ByteView half = ByteView{digest}.subspan(2 * kDesKeySize);
    SecretBytes iv(half.begin(), half.end());
    iv.insert(iv.end(), half.begin(), half.end());

    clear.resize(encrypted.size());
    return qxxCrypt_DES2CBCDecrypt(digest.data(), iv.data(), clear.data(), encrypted.data(),
                                   lengthOf(encrypted));
}

int readKey(ByteView encrypted, std::string_view password, HandlePtr& hKey) {
    SecretBytes clear;
    QX_TRY(decryptKeyBlock(encrypted, password, clear));
    if (clear.front() != (V_ASN1_CONSTRUCTED | V_ASN1_SEQUENCE)) return kUnusableKey;

    Walk walk{clear};
    ByteView p;
    ByteView q;
    QX_TRY(walk.follow(kPathToPrimes));
    QX_TRY(walk.take(V_ASN1_INTEGER, p));
    QX_TRY(walk.take(V_ASN1_INTEGER, q));
    KeyPtr key;
    QX_TRY(qxxCrypt_RSAKeyFromPrimes(p, q, kPublicExponent, key));
    return wrapPrivateKey(std::move(key), outPtr(hKey));
}

}  // namespace

int qxxCrypt_LegacyContainerToP12(const void* container, int length, const char* password,
                                  const QXXCryptHandle* hCert, int extraElement, char** der, int* derLength) {
    return guarded([&] {
        if (!container || textOf(password).empty() || !der || !derLength) return kBadArgument;
        QX_TRY(checkHandle(hCert, "hCert", kHandleCertificate));
        Walk walk{bytesOf(container, length)};
        ByteView encrypted;
        QX_TRY(walk.follow(kPathToKeyBlock, extraElement > 0));
        QX_TRY(walk.take(V_ASN1_OCTET_STRING, encrypted));

        HandlePtr hKey;
        int result = readKey(encrypted, password, hKey);
        if (result == kOk)
            result = qxxCrypt_P12Create(hKey.get(), hCert, nullptr, 0, der, derLength, password);
        return result == kOk || result == kOutOfMemory ? result : kUnusableKey;
    });
}

int qxxCrypt_LegacyContainerGetElement(const void* container, int length, int extraElement, char** element,
                                       int* elementLength) {
    return guarded([&] {
        if (!container || !element || !elementLength) return kBadArgument;
        Walk walk{bytesOf(container, length)};
        QX_TRY(walk.follow(kPathToElement, extraElement > 0));
        const std::uint8_t* start = walk.position();
        ByteView content;
        QX_TRY(walk.take(V_ASN1_SEQUENCE, content));
        return writeBlock({start, walk.position()}, element, elementLength);
    });
}

}  // namespace vela
