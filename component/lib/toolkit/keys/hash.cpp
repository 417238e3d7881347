/*
 * Maps hash ids and NIDs to OpenSSL digests, hashes data in one step or through a handle, and
 * wraps digests in a DER DigestInfo. The lookups return entries of one constant table, which stay
 * valid and need no freeing. An incremental hash runs from QXXCrypt_HashInit through its updates
 * to QXXCrypt_HashFinal, which ends the handle's life on success.
 */
#include "toolkit/keys/hash.h"

#include <openssl/x509.h>

#include "support/guard.h"
#include "toolkit/core/der.h"
#include "toolkit/core/setup.h"

namespace vela {
namespace {

// The SHA-1 row has to stay: id 0, paddingHash and the negative ids of qxxCrypt_EncodeDigestInfo
// fall back to it, and the last two dereference the lookup without a test.
constexpr HashAlgorithm kHashes[] = {
    {kHashMd5, "MD5", EVP_md5, 16, NID_md5, NID_md5WithRSAEncryption, NID_undef},
    {kHashSha1, "SHA1", EVP_sha1, 20, NID_sha1, NID_sha1WithRSAEncryption, NID_ecdsa_with_SHA1},
    {kHashSha224, "SHA224", EVP_sha224, 28, NID_sha224, NID_sha224WithRSAEncryption, NID_ecdsa_with_SHA224},
    {kHashSha256, "SHA256", EVP_sha256, 32, NID_sha256, NID_sha256WithRSAEncryption, NID_ecdsa_with_SHA256},
    {kHashSha384, "SHA384", EVP_sha384, 48, NID_sha384, NID_sha384WithRSAEncryption, NID_ecdsa_with_SHA384},
    {kHashSha512, "SHA512", EVP_sha512, 64, NID_sha512, NID_sha512WithRSAEncryption, NID_ecdsa_with_SHA512},
};

}  // namespace

const HashAlgorithm* hashById(int flags) {
    const int id = flags & kHashIdMask;
    for (const HashAlgorithm& hash : kHashes) {
        if (hash.id == (id == kHashDefault ? kHashSha1 : id)) return &hash;
    }
    return nullptr;
}

const HashAlgorithm& paddingHash(int flags) {
    const HashAlgorithm* hash = hashById(flags);
    return hash && hash->id != kHashMd5 ? *hash : *hashById(kHashSha1);
}

const HashAlgorithm* hashByNid(int nid) {
    for (const HashAlgorithm& hash : kHashes) {
        if (hash.nid == nid) return &hash;
    }
    return nullptr;
}

int hashBytes(const HashAlgorithm& hash, ByteView data, Bytes& digest) {
    return hashBytes(hash.digest(), data, digest);
}

int hashBytes(const EVP_MD* hash, ByteView data, Bytes& digest) {
    QXXCrypt_Init();
    // Makes room for the largest digest first and cuts it to what was written, from 64 bytes to 32
    // for SHA-256.
    digest.resize(EVP_MAX_MD_SIZE);
    unsigned size = 0;
    if (!EVP_Digest(data.data(), data.size(), digest.data(), &size, hash, nullptr)) return kCallFailed;
    digest.resize(size);
    return kOk;
}

int QXXCrypt_HashInit(QXXCryptHandle** out, int flags) {
    return guarded([&] {
        const HashAlgorithm* hash = hashById(flags);
        if (!out || !hash) return kBadArgument;
        QXXCrypt_Init();
        HashContextPtr context{EVP_MD_CTX_new()};
        if (!context) return kOutOfMemory;
        if (!EVP_DigestInit_ex(context.get(), hash->digest(), nullptr)) return kNotSupported;
        return wrap(std::move(context), out);
    });
}

int QXXCrypt_HashUpdate(QXXCryptHandle* hHash, const void* data, int length) {
    return withObject<EVP_MD_CTX>(hHash, "hHash", [&](EVP_MD_CTX* context) {
        if (!isRange(data, length)) return kBadArgument;
        return EVP_DigestUpdate(context, data, length) ? kOk : kCallFailed;
    });
}

int QXXCrypt_HashFinal(QXXCryptHandle* hHash, int /*reserved*/, QXXCryptBlob* out) {
    return withObject<EVP_MD_CTX>(hHash, "hHash", [&](EVP_MD_CTX* context) {
        if (!out) return kBadArgument;

        // A copy is finished, so that a caller whose buffer was too small can ask again.
        const HashContextPtr copy{EVP_MD_CTX_new()};
        if (!copy || !EVP_MD_CTX_copy_ex(copy.get(), context)) return kOutOfMemory;
        SecretBytes digest(EVP_MD_CTX_get_size(context));
        if (!EVP_DigestFinal_ex(copy.get(), digest.data(), nullptr)) return kCallFailed;
        QX_TRY(writeBlob(*out, digest));
        // Freed last, once the digest has been written, since a failure of writeBlob must leave
        // the handle usable. The context must not be touched after this.
        QXXCrypt_FreeHandle(hHash);
        return kOk;
    });
}

int finishHash(HandlePtr& hash, QXXCryptBlob& out) {
    // The owner lets go first because QXXCrypt_HashFinal frees the handle on success, and a second
    // free would follow otherwise. After a failure it takes the handle back.
    QXXCryptHandle* handle = hash.release();
    const int result = QXXCrypt_HashFinal(handle, 0, &out);
    if (result != kOk) hash.reset(handle);
    return result;
}

int encodeDigestInfo(int nid, ByteView digest, Bytes& der) {
    ASN1_OBJECT* oid = OBJ_nid2obj(nid);
    // A NID without an object identifier, such as NID_undef, has length 0 here and could not be
    // named in the DigestInfo.
    if (OBJ_length(oid) == 0) return kCallFailed;
    const Owned<X509_SIG, X509_SIG_free> info{X509_SIG_new()};
    if (!info) return kOutOfMemory;
    X509_ALGOR* algorithm = nullptr;
    ASN1_OCTET_STRING* value = nullptr;
    X509_SIG_getm(info.get(), &algorithm, &value);
    // The parameters are an explicit NULL, as PKCS#1 signatures use it. Both pointers lead into
    // info, which keeps ownership. For SHA-256 the DER has 19 bytes before the 32 of the digest,
    // 51 in all.
    if (!X509_ALGOR_set0(algorithm, oid, V_ASN1_NULL, nullptr) ||
        !ASN1_OCTET_STRING_set(value, digest.data(), lengthOf(digest))) {
        return kOutOfMemory;
    }
    return encodeDer(info.get(), i2d_X509_SIG, der);
}

int qxxCrypt_EncodeDigestInfo(const void* digest, int length, int hashId, char** out, int* outLength) {
    return guarded([&] {
        if (!isRange(digest, length) || !out || !outLength) return kBadArgument;
        // Has to come before hashById, which looks at four bits only and would take 17 for id 1.
        // Negative ids are replaced below for the same reason, as -1 would be masked to 15.
        if (hashId > kHashSha512) return kBadArgument;
        Bytes der;
        QX_TRY(
            encodeDigestInfo(hashById(hashId < 0 ? kHashSha1 : hashId)->nid, bytesOf(digest, length), der));
        return writeBlock(der, out, outLength);
    });
}

}  // namespace vela
