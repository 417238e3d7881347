/*
 * Fits the toolkit's hashing and signing to the callback slots of the XML signature engine. A
 * callback turns the engine's method into a toolkit hash by table, calls the toolkit through the
 * pointers in `provider`, and passes the result out through handOut in a block that
 * dsigFreeCallback releases. The signing key travels beside the arguments: ProviderSignKey puts it
 * in `provider` under signingTurn and takes it out again. Digests use no key, so they need no
 * turn.
 */
#include "control/flows/crypto_provider.h"

#include <span>

#include "support/heap.h"
#include "toolkit/keys/hash.h"
#include "toolkit/keys/key_properties.h"
#include "toolkit/keys/raw_signature.h"

namespace vela {
namespace {

struct MethodHash {
    DsigAlgorithm method;
    QXXCryptHashAlg hash;
};

constexpr MethodHash kDigestMethods[] = {
    {kDsigSha1, kHashSha1},     {kDsigSha224, kHashSha224}, {kDsigSha256, kHashSha256},
    {kDsigSha384, kHashSha384}, {kDsigSha512, kHashSha512},
};

constexpr MethodHash kRsaMethods[] = {
    {kDsigRsaSha1, kHashSha1},     {kDsigRsaSha256, kHashSha256}, {kDsigRsaSha384, kHashSha384},
    {kDsigRsaSha512, kHashSha512}, {kDsigRsaMd5, kHashMd5},
};

/// The toolkit as the callbacks reach it, and the keys that they use.
struct VelaCryptoProvider {
    decltype(QXXCrypt_HashInit)* hashInit;
    decltype(QXXCrypt_HashUpdate)* hashUpdate;
    decltype(finishHash)* hashFinal;
    decltype(QXXCrypt_PureSign)* pureSign;
    decltype(QXXCrypt_PureVerify)* pureVerify;
    decltype(qxxCrypt_KeyType)* keyType;
    const QXXCryptHandle* verifyKey;  ///< No method of the control verifies.
    const QXXCryptHandle* signKey;
};

// Shared by all threads. Only signKey changes after initialisation, and only while signingTurn is
// held.
VelaCryptoProvider provider{QXXCrypt_HashInit,   QXXCrypt_HashUpdate, finishHash, QXXCrypt_PureSign,
                            QXXCrypt_PureVerify, qxxCrypt_KeyType,    nullptr,    nullptr};

/// Whose turn it is to lend a key to the provider.
std::mutex signingTurn;

void setProviderSignKey(const QXXCryptHandle* hKey) {
    provider.signKey = hKey;
}

/// kHashDefault for a method that is not in the table.
int hashOf(std::span<const MethodHash> table, int method) {
    for (const MethodHash& row : table) {
        if (row.method == method) return row.hash;
    }
    return kHashDefault;
}

// Gives the engine a block of its own, as `result` is freed with the caller's scope. Either output
// may be null. The length is written last, so running out of memory leaves it untouched.
int handOut(const OwnedBlob& result, int* outLength, std::uint8_t** out) {
    if (out) {
        *out = reinterpret_cast<std::uint8_t*>(utilBlockOf(result.text()));
        if (!*out) return kOutOfMemory;
    }
    if (outLength) *outLength = result.length;
    return kOk;
}

void dsigFreeCallback(void* buffer) {
    utilFree(&buffer);
}

// An unlisted method goes on to the toolkit as kHashDefault, whereas dsigSignCallback refuses it.
int dsigDigestCallback(int method, int length, const std::uint8_t* data, int* outLength, std::uint8_t** out) {
    HandlePtr hHash;
    QX_TRY(provider.hashInit(outPtr(hHash), hashOf(kDigestMethods, method)));
    QX_TRY(provider.hashUpdate(hHash.get(), data, length));
    OwnedBlob digest;
    QX_TRY(provider.hashFinal(hHash, digest));
    return handOut(digest, outLength, out);
}

int dsigSignCallback(int method, int length, const std::uint8_t* data, int* outLength, std::uint8_t** out) {
    // Cleared first, so that every early return below leaves the engine an empty result and no
    // stale pointer.
    if (outLength) *outLength = 0;
    if (out) *out = nullptr;
    // Null whenever no ProviderSignKey is in scope.
    if (!provider.signKey) return kBadArgument;
    // The key would sign all the same, and no verifier would accept the result.
    const int hash = hashOf(kRsaMethods, method);
    // Two separate cases: a method outside kRsaMethods fails the first test even with an RSA key,
    // and kDsigRsaSha256 with an elliptic curve key passes the first and fails the second.
    if (hash == kHashDefault || provider.keyType(provider.signKey) != EVP_PKEY_RSA) return kUnusableKey;

    OwnedBlob signature;
    // The engine hands over the data itself, not its digest: kSignHashFirst has the toolkit hash
    // it, with the algorithm in the same argument.
    QX_TRY(provider.pureSign(provider.signKey, data, length, hash | kSignHashFirst, &signature));
    return handOut(signature, outLength, out);
}

int dsigVerifyCallback(int method, int length, const std::uint8_t* data, int signatureLength,
                       const std::uint8_t* signature) {
    return provider.pureVerify(provider.verifyKey, signature, signatureLength, data, length,
                               hashOf(kRsaMethods, method) | kSignHashFirst);
}

constexpr DsigCryptoCallbacks kDigestCallbacks{dsigFreeCallback, dsigDigestCallback, nullptr, nullptr};
constexpr DsigCryptoCallbacks kAllCallbacks{dsigFreeCallback, dsigDigestCallback, dsigSignCallback,
                                            dsigVerifyCallback};

}  // namespace

const DsigCryptoCallbacks& digestCallbacks() {
    return kDigestCallbacks;
}

// turn_ is initialised before the body runs, so the key is stored with the lock held. A second
// object on the same thread would wait for itself.
ProviderSignKey::ProviderSignKey(const QXXCryptHandle* hKey) : turn_(signingTurn) {
    setProviderSignKey(hKey);
}

// The body runs before turn_ is destroyed, so the key is gone before the next thread gets its
// turn.
ProviderSignKey::~ProviderSignKey() {
    setProviderSignKey(nullptr);
}

const DsigCryptoCallbacks& ProviderSignKey::callbacks() {
    return kAllCallbacks;
}

}  // namespace vela
