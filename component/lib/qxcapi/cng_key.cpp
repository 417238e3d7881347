#include "qxcapi/cng_key.h"

#include <memory>
#include <span>

#include "qxcapi/der.h"
#include "qxcapi/failure.h"
#include "qxcapi/hash.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCAPICipher";
constexpr int kLongestAlgorithmName = 15;

/// CNG declares its inputs without const, but only reads them.
BYTE* asInput(ByteView bytes) {
    return const_cast<BYTE*>(bytes.data());
}

/// Owns a BCrypt object, which a function of the table releases.
template <class Release>
auto ownWith(BCRYPT_HANDLE object, Release release) {
    return std::unique_ptr<void, Release>{object, release};
}

/// A refusal is only logged: the provider may have the PIN already, or ask the user for it.
void offerPin(const QXXCAPI_KeyRecord& record, std::string_view pin) {
    std::vector<wchar_t, WipingAllocator<wchar_t>> wide(pin.size() + 1);
    const int count = MultiByteToWideChar(CP_ACP, 0, pin.data(), lengthOf(pin), wide.data(), lengthOf(pin));
    // A PIN that did not convert is empty, and would cost a try.
    if (count <= 0) {
        callFailed(kLogSource, "MultiByteToWideChar");
        return;
    }
    const DWORD size = toInt((count + 1) * sizeof(wchar_t));
    checkStatus(kLogSource, "NCryptSetProperty",
                record.cng->NCryptSetProperty(record.provider, NCRYPT_PIN_PROPERTY,
                                              reinterpret_cast<BYTE*>(wide.data()), size, 0));
}

int hashWithCng(const QXCNG_FunctionTable& cng, const wchar_t* name, ByteView data, Bytes& digest) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    QX_TRY(checkStatus(kLogSource, "BCryptOpenAlgorithmProvider",
                       cng.BCryptOpenAlgorithmProvider(&algorithm, name, nullptr, 0)));
    const auto algorithmOwner =
        ownWith(algorithm, [&](BCRYPT_ALG_HANDLE opened) { cng.BCryptCloseAlgorithmProvider(opened, 0); });

    DWORD size = 0;
    ULONG written = 0;
    QX_TRY(checkStatus(kLogSource, "BCryptGetProperty",
                       cng.BCryptGetProperty(algorithm, BCRYPT_HASH_LENGTH, reinterpret_cast<BYTE*>(&size),
                                             sizeof size, &written, 0)));
    digest.resize(size);

    BCRYPT_HASH_HANDLE hash = nullptr;
    QX_TRY(checkStatus(kLogSource, "BCryptCreateHash",
                       cng.BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)));
    const auto hashOwner = ownWith(hash, cng.BCryptDestroyHash);
    QX_TRY(checkStatus(kLogSource, "BCryptHashData",
                       cng.BCryptHashData(hash, asInput(data), lengthOf(data), 0)));
    return checkStatus(kLogSource, "BCryptFinishHash", cng.BCryptFinishHash(hash, digest.data(), size, 0));
}

int askIfRsa(const QXXCAPI_KeyRecord& record, bool& rsa) {
    wchar_t name[kLongestAlgorithmName + 1] = {};
    DWORD written = 0;
    QX_TRY(
        checkStatus(kLogSource, "NCryptGetProperty",
                    record.cng->NCryptGetProperty(record.provider, NCRYPT_ALGORITHM_PROPERTY,
                                                  reinterpret_cast<BYTE*>(name), sizeof name, &written, 0)));
    name[kLongestAlgorithmName] = 0;
    rsa = std::wstring_view{name} == BCRYPT_RSA_ALGORITHM;
    return kOk;
}

/// With `padding`, an RSA signature; without, r and s side by side. An empty `buffer` is only measured.
int callSignHash(const QXXCAPI_KeyRecord& record, BCRYPT_PKCS1_PADDING_INFO* padding, ByteView digest,
                 std::span<BYTE> buffer, DWORD& size) {
    return checkStatus(kLogSource, "NCryptSignHash",
                       record.cng->NCryptSignHash(record.provider, padding, asInput(digest), lengthOf(digest),
                                                  buffer.empty() ? nullptr : buffer.data(), lengthOf(buffer),
                                                  &size, padding ? BCRYPT_PAD_PKCS1 : 0));
}

/// Signs into `signature`, as measureSignature sized it, and trims it to what was written. An empty
/// `signature` signs nothing and gets the length that the provider gives.
int signDigest(const QXXCAPI_KeyRecord& record, BCRYPT_PKCS1_PADDING_INFO* padding, ByteView digest,
               Bytes& signature) {
    DWORD size = 0;
    QX_TRY(callSignHash(record, padding, digest, signature, size));
    signature.resize(size);
    return signature.empty() ? kCallFailed : kOk;
}

/// Makes `signature` as long as the provider says the signature will be.
int measureSignature(const QXXCAPI_KeyRecord& record, BCRYPT_PKCS1_PADDING_INFO* padding, ByteView digest,
                     Bytes& signature) {
    signature.clear();
    return signDigest(record, padding, digest, signature);
}

int signWithRsa(const QXXCAPI_KeyRecord& record, const CapiHashAlgorithm& algorithm, ByteView digest,
                QXXCryptBlob& out) {
    BCRYPT_PKCS1_PADDING_INFO pkcs1{algorithm.cngName};
    Bytes signature;
    QX_TRY(measureSignature(record, &pkcs1, digest, signature));
    // The card is not troubled for a signature that the caller has no room for.
    if (out.data && out.length < lengthOf(signature)) return reserveBlob(out, signature.size());
    QX_TRY(signDigest(record, &pkcs1, digest, signature));
    return writeBlob(out, signature);
}

/// CNG gives r and s side by side; the caller gets them as a DER ECDSA-Sig-Value.
int signWithEc(const QXXCAPI_KeyRecord& record, ByteView digest, QXXCryptBlob& out) {
    Bytes signature;
    QX_TRY(measureSignature(record, nullptr, digest, signature));
    QX_TRY(signDigest(record, nullptr, digest, signature));
    const ByteView halves = signature;
    const std::size_t half = halves.size() / 2;
    return writeBlob(out, encodeIntegerSequence({halves.first(half), halves.subspan(half)}));
}

}  // namespace

int signWithCng(QXXCAPI_KeyRecord& record, ByteView data, std::string_view pin, unsigned flags,
                QXXCryptBlob& out) {
    if (needCng(record) != kOk) return kCallFailed;
    const CapiHashAlgorithm* algorithm = capiHashById(flags);
    if (!algorithm) return kBadArgument;
    if (!pin.empty()) offerPin(record, pin);

    Bytes digest;
    QX_TRY(hashWithCng(*record.cng, algorithm->cngName, data, digest));
    bool rsa = false;
    QX_TRY(askIfRsa(record, rsa));
    return rsa ? signWithRsa(record, *algorithm, digest, out) : signWithEc(record, digest, out);
}

int decryptWithCng(QXXCAPI_KeyRecord& record, ByteView cipher, SecretBytes& plain) {
    QX_TRY(needCng(record));
    bool rsa = false;
    QX_TRY(askIfRsa(record, rsa));
    if (!rsa) return kUnusableKey;

    plain.resize(cipher.size());
    DWORD size = 0;
    const SECURITY_STATUS status =
        record.cng->NCryptDecrypt(record.provider, asInput(cipher), lengthOf(cipher), nullptr, plain.data(),
                                  lengthOf(plain), &size, NCRYPT_PAD_PKCS1_FLAG);
    if (checkStatus(kLogSource, "NCryptDecrypt", status) != kOk) return kDecryptionFailed;
    plain.resize(size);
    return kOk;
}

}  // namespace vela
