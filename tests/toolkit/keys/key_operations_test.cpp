/*
 * Signs, verifies, encrypts and decrypts with RSA and EC keys and holds the results against the
 * openssl command line, fed with the same message and key files. Where the result is
 * deterministic, as with PKCS#1 signatures, the bytes are compared; where it is randomised, as
 * with PSS, OAEP and ECDSA, one side has to accept what the other produced. The flags argument
 * carries the hash id together with the padding or signing mode. The remaining tests fix which
 * result code belongs to which kind of failure.
 */
#include "toolkit/keys/key_operations.h"

#include <gtest/gtest.h>

#include "rig/files.h"
#include "toolkit/keys/calls.h"
#include "toolkit/keys/key.h"

namespace vela {
namespace {

using namespace test;

constexpr std::string_view kMessage = "a filing";

// Pairs a hash id of the toolkit with the name openssl gives the same hash.
struct NamedHash {
    int id;
    std::string name;
};

// The default id stands for SHA-1, so it appears with the same name as the explicit one.
const NamedHash kHashes[] = {{kHashDefault, "sha1"},  {kHashMd5, "md5"},       {kHashSha1, "sha1"},
                             {kHashSha224, "sha224"}, {kHashSha256, "sha256"}, {kHashSha384, "sha384"},
                             {kHashSha512, "sha512"}};

/// OAEP and PSS take SHA-1 for MD5 and for an unknown id.
const NamedHash kPaddingHashes[] = {{kHashMd5, "sha1"},      {kHashSha224, "sha224"}, {kHashSha256, "sha256"},
                                    {kHashSha384, "sha384"}, {kHashSha512, "sha512"}, {0x0F, "sha1"}};

std::string digestOf(const std::string& hash) {
    return throughOpenssl("dgst -binary -" + hash, kMessage);
}

// For an RSA key this is a PKCS#1 v1.5 signature, the same on each run, so it can be compared byte
// by byte. For an EC key it differs from run to run and can merely be verified.
std::string opensslSigns(const std::string& key, const std::string& hash) {
    return throughOpenssl("dgst -" + hash + " -sign " + pki(key + ".key"), kMessage);
}

// The signature needs a file because standard input carries the message. The options are put
// behind a single dash, so they have to start with the hash name; further options may follow it
// with dashes of their own.
std::string opensslVerdict(const std::string& key, const std::string& options, std::string_view signature) {
    const rig::TempDir dir;
    rig::writeFile(dir / "signature", signature);
    return throughOpenssl(
        "dgst -prverify " + pki(key + ".key") + " -signature " + dir / "signature" + " -" + options,
        kMessage);
}

std::string opensslRsa(const std::string& options, std::string_view input) {
    return throughOpenssl("pkeyutl -inkey " + pki("rsa.key") + " " + options, input);
}

class RsaKey : public testing::Test {
protected:
    const HandlePtr private_ = privateKey("rsa");
    const HandlePtr public_ = publicKey("rsa");
};

// Two ways must lead to openssl's signature: passing the message with kSignHashFirst, and passing
// the finished digest without it. Verification takes the same two forms.
TEST_F(RsaKey, SignsAsOpensslDoes) {
    for (const auto& [id, name] : kHashes) {
        SCOPED_TRACE(name);
        const std::string digest = digestOf(name);
        const std::string signature = opensslSigns("rsa", name);
        EXPECT_EQ(operate(private_->keyOps->sign, private_, kMessage, kSignHashFirst | id),
                  success(signature));
        EXPECT_EQ(operate(QXXCrypt_PureSign, private_, digest, id), success(signature));
        EXPECT_EQ(verify(public_, signature, kMessage, kSignHashFirst | id), kOk);
        EXPECT_EQ(verify(public_, signature, digest, id), kOk);
    }
}

TEST_F(RsaKey, SignsABareDigest) {
    const std::string digest = digestOf("sha256");
    // Without a digest option pkeyutl pads the bytes as they are, with no DigestInfo to name the
    // hash, which is what kSignBareDigest asks for.
    const std::string signature = opensslRsa("-sign", digest);
    EXPECT_EQ(operate(QXXCrypt_PureSign, private_, digest, kSignBareDigest | kHashSha256),
              success(signature));
    EXPECT_EQ(verify(public_, signature, digest, kSignBareDigest | kHashSha256), kOk);
    // The same signature without the bare flag: it opens, but the DigestInfo now expected is not
    // in it.
    EXPECT_EQ(verify(public_, signature, digest, kHashSha256), kSignatureInvalid);
}

// A signature that opens but holds something else is invalid. One that does not open with this key
// is unreadable: made with another key, one byte too long, or empty.
TEST_F(RsaKey, TellsAnotherMessageFromAnUnreadableSignature) {
    constexpr int kFlags = kSignHashFirst | kHashSha256;
    const std::string signature = opensslSigns("rsa", "sha256");
    EXPECT_EQ(verify(public_, signature, "another filing", kFlags), kSignatureInvalid);
    EXPECT_EQ(verify(public_, signature, kMessage, kSignHashFirst | kHashSha1), kSignatureInvalid);
    for (const std::string& unreadable : {opensslSigns("leaf", "sha256"), signature + 'x', std::string{}}) {
        EXPECT_EQ(verify(public_, unreadable, kMessage, kFlags), kSignatureUnreadable);
    }
}

TEST_F(RsaKey, SignsWithPss) {
    for (const auto& [id, name] : kPaddingHashes) {
        const Outcome signature =
            operate(QXXCrypt_PrivateEncrypt, private_, digestOf(name) + "unused", kPaddingPss | id);
        EXPECT_EQ(opensslVerdict("rsa", name + " -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:digest",
                                 signature.bytes),
                  "Verified OK\n");
    }
    // The reverse case: 20 bytes are too few for SHA-256, which needs 32.
    EXPECT_EQ(operate(QXXCrypt_PrivateEncrypt, private_, digestOf("sha1"), kPaddingPss | kHashSha256),
              Outcome{kEncryptionFailed});
}

TEST_F(RsaKey, ExchangesCiphertextWithOpenssl) {
    // Encryption is tried in both directions and judged by the recovered message, since the
    // padding is random and two ciphertexts of one message differ.
    const auto exchange = [&](int flags, const std::string& padding, std::string_view message) {
        SCOPED_TRACE(padding);
        const std::string options = " -pkeyopt rsa_padding_mode:" + padding;
        EXPECT_EQ(
            opensslRsa("-decrypt" + options, operate(QXXCrypt_PublicEncrypt, public_, message, flags).bytes),
            message);
        EXPECT_EQ(
            operate(QXXCrypt_PrivateDecrypt, private_, opensslRsa("-encrypt" + options, message), flags),
            success(message));
    };
    exchange(0, "pkcs1", kMessage);
    // Both padding flags at once fall back to PKCS#1 padding.
    exchange(kPaddingOaep | kPaddingPss, "pkcs1", kMessage);
    // Without padding the input must fill the 256 bytes of the modulus exactly and be smaller than
    // it as a number. The leading zero byte guarantees the second.
    exchange(kPaddingNone, "none", '\0' + std::string(255, 'm'));
    for (const auto& [id, name] : kPaddingHashes) {
        // One hash id sets both the OAEP hash and the hash of its mask function, so openssl is
        // given the same name twice.
        exchange(kPaddingOaep | id, "oaep -pkeyopt rsa_oaep_md:" + name + " -pkeyopt rsa_mgf1_md:" + name,
                 kMessage);
    }
}

TEST_F(RsaKey, RecoversASignature) {
    const std::string signature = opensslRsa("-sign", kMessage);
    EXPECT_EQ(operate(QXXCrypt_PublicDecrypt, public_, signature, 0), success(kMessage));
    // PSS keeps no message that could be taken out again, so this padding cannot be used for
    // recovery.
    EXPECT_EQ(operate(QXXCrypt_PublicDecrypt, public_, signature, kPaddingPss), Outcome{kDecryptionFailed});

    // Without padding the whole block appears, starting with the 00 01 FF of a PKCS#1 signature.
    // Putting that block back through the private key must give the same signature.
    const std::string block = operate(QXXCrypt_PublicDecrypt, public_, signature, kPaddingNone).bytes;
    EXPECT_EQ(toHex(block.substr(0, 3)), "0001FF");
    EXPECT_EQ(operate(QXXCrypt_PrivateEncrypt, private_, block, kPaddingNone), success(signature));
}

TEST_F(RsaKey, ReportsWhatDoesNotFitOrOpen) {
    // PKCS#1 padding takes 11 of the 256 bytes, which leaves 245, so 246 is the first length that
    // fails. OAEP with SHA-1 leaves even less: 256 - 2 * 20 - 2 = 214.
    const std::string tooLong(246, 'm');
    EXPECT_EQ(operate(QXXCrypt_PublicEncrypt, public_, tooLong, 0), Outcome{kEncryptionFailed});
    EXPECT_EQ(operate(QXXCrypt_PublicEncrypt, public_, tooLong, kPaddingOaep), Outcome{kEncryptionFailed});
    EXPECT_EQ(operate(QXXCrypt_PrivateEncrypt, private_, tooLong, 0), Outcome{kEncryptionFailed});

    const std::string ciphertext =
        operate(QXXCrypt_PublicEncrypt, public_, kMessage, kPaddingOaep | kHashSha256).bytes;
    // The ciphertext is sound, but it was made with another OAEP hash.
    EXPECT_EQ(operate(QXXCrypt_PrivateDecrypt, private_, ciphertext, kPaddingOaep | kHashSha224),
              Outcome{kDecryptionFailed});
    EXPECT_EQ(operate(QXXCrypt_PrivateDecrypt, private_, ciphertext + 'x', 0), Outcome{kDecryptionFailed});

    // One byte short of the signature. The call fails but writes the needed length, 256, into the
    // blob.
    std::uint8_t buffer[255];
    QXXCryptBlob small{sizeof buffer, buffer};
    EXPECT_EQ(QXXCrypt_PureSign(private_.get(), "", 0, kSignHashFirst, &small), kBufferTooSmall);
    EXPECT_EQ(small.length, 256);
}

TEST_F(RsaKey, RefusesBadArguments) {
    // 20 bytes are the length of a SHA-1 digest, so this passes as one and is refused where
    // SHA-256 is named.
    const std::string digest(20, 'd');
    EXPECT_EQ(operate(QXXCrypt_PureSign, private_, digest, kHashSha256), Outcome{kBadArgument});
    // Signing refuses an unknown hash id, unlike OAEP and PSS, which take SHA-1 for it.
    EXPECT_EQ(operate(QXXCrypt_PureSign, private_, digest, kSignHashFirst | 7), Outcome{kBadArgument});
    EXPECT_EQ(verify(public_, "signature", digest, kHashSha256), kBadArgument);
    // The handle type has to fit the operation exactly: a private key is not accepted for
    // verifying or public encryption, although it contains the public numbers.
    EXPECT_EQ(verify(private_, "signature", digest, kHashSha1), kWrongHandleType);
    EXPECT_EQ(operate(QXXCrypt_PureSign, public_, digest, kHashSha1), Outcome{kWrongHandleType});
    EXPECT_EQ(operate(QXXCrypt_PublicEncrypt, private_, digest, 0), Outcome{kWrongHandleType});
    EXPECT_EQ(withBlob(QXXCrypt_PrivateDecrypt, private_.get(), "x", -1, 0), Outcome{kBadArgument});
    EXPECT_EQ(QXXCrypt_PrivateEncrypt(private_.get(), "x", 1, 0, nullptr), kBadArgument);
}

TEST(EcKey, ExchangesSignaturesWithOpenssl) {
    // The hash need not match the curve. SHA-512 on P-256 is cut to its leftmost 256 bits, and
    // SHA-256 on P-521 is used as it is.
    const struct {
        std::string key;
        NamedHash hash;
    } cases[] = {{"ec256", {kHashSha1, "sha1"}},
                 {"ec256", {kHashSha512, "sha512"}},
                 {"ec384", {kHashSha384, "sha384"}},
                 {"ec521", {kHashSha256, "sha256"}}};
    for (const auto& [key, hash] : cases) {
        SCOPED_TRACE(key + " " + hash.name);
        const int flags = kSignHashFirst | hash.id;
        const Outcome ours = operate(QXXCrypt_PureSign, privateKey(key), kMessage, flags);
        EXPECT_EQ(opensslVerdict(key, hash.name, ours.bytes), "Verified OK\n");

        const std::string theirs = opensslSigns(key, hash.name);
        const HandlePtr verifier = publicKey(key);
        EXPECT_EQ(verify(verifier, theirs, kMessage, flags), kOk);
        // For EC keys another message gives the same code as a malformed signature. ECDSA yields
        // no digest that could be compared, so the distinction made for RSA does not exist here.
        EXPECT_EQ(verify(verifier, theirs, "another filing", flags), kSignatureUnreadable);
        EXPECT_EQ(verify(verifier, "no DER", kMessage, flags), kSignatureUnreadable);
        EXPECT_EQ(operate(QXXCrypt_PublicDecrypt, verifier, theirs, 0), Outcome{kDecryptionFailed})
            << "no digest";
    }
}

TEST(KeyOperations, RefuseAKeyOfAnotherAlgorithm) {
    EXPECT_EQ(operate(QXXCrypt_PublicEncrypt, publicKey("ec256"), kMessage, 0), Outcome{kUnusableKey});
    EXPECT_EQ(operate(QXXCrypt_PrivateDecrypt, privateKey("ec256"), kMessage, 0), Outcome{kUnusableKey});

    HandlePtr edwards;
    // An Ed25519 key can be wrapped in a handle, so the refusal comes from the signing operation
    // and not from the wrapping.
    ASSERT_EQ(wrapPrivateKey(KeyPtr{EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")}, outPtr(edwards)), kOk);
    EXPECT_EQ(operate(QXXCrypt_PureSign, edwards, kMessage, kSignHashFirst), Outcome{kUnusableKey});
}

}  // namespace
}  // namespace vela
