#include "toolkit/keys/key_operations.h"

#include <openssl/ec.h>
#include <openssl/rsa.h>

#include "support/guard.h"
#include "support/log.h"
#include "toolkit/core/der.h"
#include "toolkit/core/error_queue.h"
#include "toolkit/keys/key_parts.h"
#include "toolkit/keys/key_properties.h"
#include "toolkit/keys/raw_signature.h"
#include "toolkit/keys/token_key.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCryptCipher";

/// One of OpenSSL's four raw RSA functions.
struct RsaPrimitive {
    decltype(RSA_public_encrypt)* run;
    const char* name;
};

constexpr RsaPrimitive kPublicEncrypt{RSA_public_encrypt, "RSA_public_encrypt"};
constexpr RsaPrimitive kPublicDecrypt{RSA_public_decrypt, "RSA_public_decrypt"};
constexpr RsaPrimitive kPrivateEncrypt{RSA_private_encrypt, "RSA_private_encrypt"};
constexpr RsaPrimitive kPrivateDecrypt{RSA_private_decrypt, "RSA_private_decrypt"};

/// The OpenSSL padding that `flags` ask of an operation that has neither OAEP nor PSS.
int plainPadding(int flags) {
    return flags & kPaddingNone ? RSA_NO_PADDING : RSA_PKCS1_PADDING;
}

/// The OpenSSL padding that `flags` ask of an operation whose own padding beside PKCS#1 v1.5 and none is
/// `special`, kPaddingOaep or kPaddingPss. A token's key reads the bit of `special` alone; a key in memory
/// takes it only as the whole padding field.
int paddingOf(int flags, int special, bool onToken) {
    const bool asked = onToken ? (flags & special) == special : (flags & kPaddingMask) == special;
    if (asked) return special == kPaddingOaep ? RSA_PKCS1_OAEP_PADDING : RSA_PKCS1_PSS_PADDING;
    return plainPadding(flags);
}

/// One operation with an RSA key. A token does OAEP and PSS itself; for a key in memory they are steps around
/// the unpadded primitive, as only so can their hash be chosen. A step that fails logs why and returns false.
class RsaOperation : public KeyOperation {
public:
    RsaOperation(const EVP_PKEY* key, int flags)
        : KeyOperation(key, &paddingHash(flags)),
          rsa_(rsaOf(key)),
          flags_(flags),
          digest_(paddingHash(flags).digest()) {}

    bool encrypt(ByteView message) {
        const int padding = paddingOf(flags_, kPaddingOaep, isOnToken());
        if (padding != RSA_PKCS1_OAEP_PADDING || isOnToken()) return apply(kPublicEncrypt, message, padding);
        SecretBytes padded(RSA_size(rsa_));
        if (!RSA_padding_add_PKCS1_OAEP_mgf1(padded.data(), lengthOf(padded), message.data(),
                                             lengthOf(message), nullptr, 0, digest_, digest_)) {
            return failed("RSA_padding_add_PKCS1_OAEP_mgf1");
        }
        return apply(kPublicEncrypt, padded, RSA_NO_PADDING);
    }

    bool decrypt(ByteView ciphertext) {
        const int padding = paddingOf(flags_, kPaddingOaep, isOnToken());
        if (padding != RSA_PKCS1_OAEP_PADDING || isOnToken())
            return apply(kPrivateDecrypt, ciphertext, padding);
        if (!apply(kPrivateDecrypt, ciphertext, RSA_NO_PADDING)) return false;
        // The leading zeros stay: the time taken to skip them would tell an attacker about the block.
        const SecretBytes padded = output_;
        const int length =
            RSA_padding_check_PKCS1_OAEP_mgf1(output_.data(), lengthOf(output_), padded.data(),
                                              lengthOf(padded), RSA_size(rsa_), nullptr, 0, digest_, digest_);
        return keep(length, "RSA_padding_check_PKCS1_OAEP_mgf1");
    }

    bool sign(ByteView input) {
        const int padding = paddingOf(flags_, kPaddingPss, isOnToken());
        if (padding != RSA_PKCS1_PSS_PADDING) return apply(kPrivateEncrypt, input, padding);
        const std::size_t digestSize = EVP_MD_get_size(digest_);
        if (input.size() < digestSize) {
            QX_DEBUG("Invalid md length %d %d", lengthOf(input), toInt(digestSize));
            return false;
        }
        if (isOnToken()) return apply(kPrivateEncrypt, input.first(digestSize), padding);
        Bytes padded(RSA_size(rsa_));
        if (!RSA_padding_add_PKCS1_PSS(rsa_, padded.data(), input.data(), digest_, RSA_PSS_SALTLEN_DIGEST)) {
            return failed("RSA_padding_add_PKCS1_PSS");
        }
        return apply(kPrivateEncrypt, padded, RSA_NO_PADDING);
    }

    bool recover(ByteView signature) {
        // Recovery reads the PSS bit alone with either kind of key; in memory, kPaddingNone outweighs it.
        const bool pss = (flags_ & kPaddingPss) && (isOnToken() || !(flags_ & kPaddingNone));
        return apply(kPublicDecrypt, signature, pss ? RSA_PKCS1_PSS_PADDING : plainPadding(flags_));
    }

    ByteView output() const { return output_; }

private:
    bool apply(const RsaPrimitive& primitive, ByteView input, int padding) {
        output_.resize(RSA_size(rsa_));
        return keep(primitive.run(lengthOf(input), input.data(), output_.data(), rsa_, padding),
                    primitive.name);
    }

    bool keep(int length, const char* step) {
        if (length < 0) return failed(step);
        output_.resize(length);
        return true;
    }

    bool failed(const char* step) const {
        if (isOnToken()) {
            QX_DEBUG("%s %d", step, failure(kCallFailed));
        } else {
            QX_DEBUG("%s %s", step, lastErrorText().c_str());
        }
        return false;
    }

    RSA* rsa_;
    int flags_;
    const EVP_MD* digest_;
    SecretBytes output_;
};

/// One of the four raw operations with an RSA key: the step of RsaOperation, and the code that its failure
/// gives. A failed encryption or signature passes on a token's own code; a failed decryption or recovery
/// gives its code alone.
struct RsaRawOperation {
    bool (RsaOperation::*step)(ByteView);
    int failure;
    bool tellsTokenCode;
};

constexpr RsaRawOperation kRsaEncrypt{&RsaOperation::encrypt, kEncryptionFailed, true};
constexpr RsaRawOperation kRsaRecover{&RsaOperation::recover, kDecryptionFailed, false};
constexpr RsaRawOperation kRsaSign{&RsaOperation::sign, kEncryptionFailed, true};
constexpr RsaRawOperation kRsaDecrypt{&RsaOperation::decrypt, kDecryptionFailed, false};

/// The operation's output in the blob; kUnusableKey for a key that is not RSA.
int runWithRsaKey(const RsaRawOperation& raw, const EVP_PKEY* key, int flags, ByteView input,
                  QXXCryptBlob& blob) {
    if (!rsaOf(key)) return kUnusableKey;
    RsaOperation operation{key, flags};
    if ((operation.*raw.step)(input)) return writeBlob(blob, operation.output());
    return raw.tellsTokenCode ? operation.failure(raw.failure) : raw.failure;
}

int signWithEcKey(const EVP_PKEY* key, ByteView digest, QXXCryptBlob& out) {
    const KeyOperation operation{key};
    EC_KEY* ecKey = ecKeyOf(key);
    // Encoded from its two numbers, since no buffer can be sized beforehand for whatever a token answers.
    const Owned<ECDSA_SIG, ECDSA_SIG_free> signature{ECDSA_do_sign(digest.data(), lengthOf(digest), ecKey)};
    Bytes der;
    if (signature && encodeDer(signature.get(), i2d_ECDSA_SIG, der) == kOk) return writeBlob(out, der);
    const int result = operation.failure(kEncryptionFailed);
    QX_DEBUG("ECDSA_sign %d", result);
    return result;
}

int verifyWithEcKey(EC_KEY* ecKey, ByteView signature, ByteView digest) {
    if (signature.empty() || digest.empty()) return kDecryptionFailed;
    const int verdict =
        ECDSA_verify(0, digest.data(), lengthOf(digest), signature.data(), lengthOf(signature), ecKey);
    return verdict == 1 ? kOk : kDecryptionFailed;
}

/// The frame of the four raw operations: it checks the key handle, the input and the blob, then hands `run`
/// the key, the input and the blob.
template <class Run>
int keyOperation(const QXXCryptHandle* handle, const char* name, QXXCryptHandleType type, const void* data,
                 int length, QXXCryptBlob* out, Run run, CallSite site = {}) {
    return guarded([&] {
        EVP_PKEY* key = nullptr;
        QX_TRY(unwrapKey(handle, name, type, key, site));
        if (!isRange(data, length) || !out) return kBadArgument;
        return run(key, bytesOf(data, length), *out);
    });
}

}  // namespace

const QXXCryptKeyOps* qxxCrypt_GetPrivateKeyOps() {
    static constexpr QXXCryptKeyOps kOps{
        .encrypt = QXXCrypt_PrivateEncrypt,
        .decrypt = QXXCrypt_PrivateDecrypt,
        .sign = QXXCrypt_PureSign,
        .verify = nullptr,
        .size = qxxCrypt_KeySize,
        .type = qxxCrypt_KeyType,
        .modulus = qxxCrypt_KeyGetModulus,
        .exponent = qxxCrypt_KeyGetExponent,
        .reserved = qxxCrypt_KeyReserved,
    };
    return &kOps;
}

const QXXCryptKeyOps* qxxCrypt_GetPublicKeyOps() {
    static constexpr QXXCryptKeyOps kOps{
        .encrypt = QXXCrypt_PublicEncrypt,
        .decrypt = QXXCrypt_PublicDecrypt,
        .sign = nullptr,
        .verify = QXXCrypt_PureVerify,
        .size = qxxCrypt_KeySize,
        .type = qxxCrypt_KeyType,
        .modulus = qxxCrypt_KeyGetModulus,
        .exponent = qxxCrypt_KeyGetExponent,
        .reserved = qxxCrypt_KeyReserved,
    };
    return &kOps;
}

int QXXCrypt_PublicEncrypt(const QXXCryptHandle* hPubKey, const void* data, int length, int flags,
                           QXXCryptBlob* out) {
    return keyOperation(hPubKey, "hPubKey", kHandlePublicKey, data, length, out,
                        [&](const EVP_PKEY* key, ByteView input, QXXCryptBlob& blob) {
                            return runWithRsaKey(kRsaEncrypt, key, flags, input, blob);
                        });
}

int QXXCrypt_PublicDecrypt(const QXXCryptHandle* hPubKey, const void* data, int length, int flags,
                           QXXCryptBlob* out) {
    return keyOperation(hPubKey, "hPubKey", kHandlePublicKey, data, length, out,
                        [&](const EVP_PKEY* key, ByteView input, QXXCryptBlob& blob) {
                            if (EC_KEY* ecKey = ecKeyOf(key)) {
                                return verifyWithEcKey(ecKey, input, bytesOf(blob.data, blob.length));
                            }
                            return runWithRsaKey(kRsaRecover, key, flags, input, blob);
                        });
}

int QXXCrypt_PrivateEncrypt(const QXXCryptHandle* hPriKey, const void* data, int length, int flags,
                            QXXCryptBlob* out) {
    return keyOperation(hPriKey, "hPriKey", kHandlePrivateKey, data, length, out,
                        [&](const EVP_PKEY* key, ByteView input, QXXCryptBlob& blob) {
                            if (ecKeyOf(key)) return signWithEcKey(key, input, blob);
                            return runWithRsaKey(kRsaSign, key, flags, input, blob);
                        });
}

int QXXCrypt_PrivateDecrypt(const QXXCryptHandle* hPriKey, const void* data, int length, int flags,
                            QXXCryptBlob* out) {
    return keyOperation(hPriKey, "hPriKey", kHandlePrivateKey, data, length, out,
                        [&](const EVP_PKEY* key, ByteView input, QXXCryptBlob& blob) {
                            return runWithRsaKey(kRsaDecrypt, key, flags, input, blob);
                        });
}

}  // namespace vela
