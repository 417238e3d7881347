/*
 * Checks that keys which stay on the token work as key handles and as OpenSSL keys, for signing,
 * decrypting, verifying and key agreement. `BridgeTest` logs in and writes the text to a file, and
 * its helpers pair an operation on the token with an `openssl` command that makes the input or
 * judges the result. Results and envelopes pass through the same `resultFile_`, so each check has
 * to follow the operation it belongs to. The fault module refuses mechanisms, injects errors and
 * records requests, which shows what the token was really asked. `EcBridgeTest` repeats the work
 * on three curves.
 */
#include "pkcs11/key_bridge.h"

#include "pkcs11/card_fixture.h"
#include "pkcs11/rsa_method.h"
#include "toolkit/core/memory.h"
#include "toolkit/helpers.h"
#include "toolkit/keys/ecdh.h"
#include "toolkit/keys/key_operations.h"
#include "toolkit/keys/key_parts.h"
#include "toolkit/keys/raw_signature.h"

namespace vela::test {
namespace {

using testing::HasSubstr;

constexpr std::string_view kText = "王小明 signs this.";

class BridgeTest : public CardFixture {
protected:
    /// `signer` and `recipient` name the fixtures of the two certificates on the card.
    explicit BridgeTest(std::string_view card = "citizen", std::string_view signer = "rsa",
                        std::string_view recipient = "rsa-enc")
        : CardFixture(card), signer_(signer), recipient_(recipient) {
        // A token shows its private keys only after login, and nearly every test here reads one.
        logIn();
        rig::writeFile(textFile_, kText);
    }

    // Takes the record by value, because the bridge empties the detail of the record it is given.
    HandlePtr handleOf(QXXP11_Object object) {
        HandlePtr handle;
        require(QXXP11Crypt_P11ToKeyHandle(session_, &object, 0, outPtr(handle)));
        return handle;
    }

    /// Takes a base64 result, and leaves its bytes in `resultFile_`.
    int save(int result, const Block<char>& text) {
        // A failure passes through and leaves the file as it was, so callers check the code before
        // they look at the file.
        if (result != kOk) return result;
        rig::writeFile(dir_ / "result.txt", text.get());
        openssl("base64 -d -in " + dir_ / "result.txt" + " -out " + resultFile_);
        return kOk;
    }

    int signData(int flags, int hashId) {
        QXXP11_Object key;
        QX_TRY(QXXP11Crypt_ReadObjectByLabel(session_, "cert1", kObjectPrivateKey, true, 0, &key));
        Block<char> text;
        const int result = QXXP11Crypt_XSignData(session_, certificate(signer_).get(), &key, kText.data(),
                                                 lengthOf(kText), flags, hashId, outPtr(text));
        return save(result, text);
    }

    void expectSignedData(int flags, int hashId) {
        ASSERT_EQ(signData(flags, hashId), kOk);
        // A detached signature does not carry the text, so `openssl` has to be given it
        // separately.
        const std::string content = flags & kSignDetached ? " -content " + textFile_ : "";
        openssl("cms -verify -binary -purpose any -inform DER -in " + resultFile_ + " -CAfile " +
                pki("ca.pem") + content + " -out " + dir_ / "content");
        // Compares the content that `openssl` wrote after verifying, which shows that the intended
        // text was signed.
        EXPECT_EQ(rig::readFile(dir_ / "content"), kText);
    }

    int pureSign() {
        QXXP11_Object key = read(kObjectPrivateKey, "cert1");
        Block<char> text;
        const int result = QXXP11Crypt_XPureSign(session_, &key, kText.data(), lengthOf(kText),
                                                 kSignHashFirst | int{kHashSha256}, outPtr(text));
        return save(result, text);
    }

    void expectPureSignature() {
        ASSERT_EQ(pureSign(), kOk);
        // The key file belongs to the same pair as the private key on the card, so it can confirm
        // what the card signed.
        EXPECT_EQ(openssl("dgst -sha256 -prverify " + pki(signer_ + ".key") + " -signature " + resultFile_ +
                          " " + textFile_),
                  "Verified OK\n");
    }

    /// The content of an envelope that `openssl` makes with these options, or the result code.
    std::string open(const char* label, const std::string& options = "") {
        // Makes a new envelope on every call. The options come after `-recip` because `-keyopt`
        // applies to the recipient before it.
        openssl("cms -encrypt -binary -aes256 -outform DER -in " + textFile_ + " -out " + resultFile_ +
                " -recip " + pki(recipient_ + ".pem") + " " + options);
        const std::string envelope = openssl("base64 -in " + resultFile_);
        QXXP11_Object key = read(kObjectPrivateKey, label);
        OwnedBlob content;
        const int result = QXXP11Crypt_XDecrypt(session_, certificate(recipient_).get(), &key,
                                                envelope.data(), lengthOf(envelope), 0, &content);
        // Code and content share one return type: a test compares with the text for success, or
        // with the code written as a decimal number.
        return result == kOk ? std::string{content.text()} : std::to_string(result);
    }

    std::string signer_;
    std::string recipient_;
    rig::TempDir dir_;
    // Built from `dir_`, so it must be declared after it.
    std::string textFile_ = dir_ / "text";
    std::string resultFile_ = dir_ / "result";
};

TEST_F(BridgeTest, Signs) {
    expectSignedData(0, kHashSha256);
    expectSignedData(kSignAttributes | kSignDetached, kHashSha512);
    expectPureSignature();
    // Three signatures, one request each: nothing is signed twice or on the side.
    EXPECT_EQ(faults_.calls("C_Sign"), 3);
}

TEST_F(BridgeTest, SignsPssAsPssOrNotAtAll) {
    for (const int hashId : {kHashSha1, kHashSha224, kHashSha256, kHashSha384, kHashSha512}) {
        SCOPED_TRACE(hashId);
        expectSignedData(kSignAttributes, kPaddingPss | hashId);
        // Verification alone would also accept a signature with the older padding, so the
        // algorithm is looked up in the structure itself.
        EXPECT_THAT(openssl("asn1parse -inform DER -in " + resultFile_), HasSubstr("rsassaPss"));
    }
    faults_.settings().missingMechanism = CKM_RSA_PKCS_PSS;
    // Sets the counts back to zero but keeps the settings, so PSS is still missing below.
    faults_.reset();
    OwnedBlob signature;
    // 32 bytes, the length of a SHA-256 digest.
    const std::string digest(32, 'd');
    EXPECT_EQ(QXXCrypt_PrivateEncrypt(handleOf(read(kObjectPrivateKey, "cert1")).get(), digest.data(),
                                      lengthOf(digest), kPaddingPss | int{kHashSha256}, &signature),
              kP11MechanismInvalid);
    EXPECT_EQ(signData(kSignAttributes, kPaddingPss | int{kHashSha256}), kSigningFailed);
    // The refusal comes before any signing. A fallback to another padding would show up here as a
    // call.
    EXPECT_EQ(faults_.calls("C_Sign"), 0);
}

TEST_F(BridgeTest, OpensEnvelopesWithEitherPadding) {
    const std::string oaep = "-keyopt rsa_padding_mode:oaep";
    EXPECT_EQ(open("cert2"), kText);
    EXPECT_EQ(open("cert2", oaep), kText);
    // The token's own OAEP cannot do SHA-224, so this envelope opens only because the bridge gets
    // the bare block and removes the padding itself.
    EXPECT_EQ(open("cert2", oaep + " -keyopt rsa_oaep_md:sha224"), kText);
    // The envelope is made for the other certificate, and the mismatch has a code of its own.
    EXPECT_EQ(open("cert1"), std::to_string(kKeyMismatch));

    // Many cards have OAEP but give out no unpadded block. SoftHSM's OAEP has SHA-1 only.
    faults_.settings().missingMechanism = CKM_RSA_X_509;
    EXPECT_EQ(open("cert2", oaep), kText);
    // SHA-256 is beyond the token's OAEP and the bare block is now missing, so no way is left.
    EXPECT_EQ(open("cert2", oaep + " -keyopt rsa_oaep_md:sha256"), std::to_string(kDecryptionFailed));
    EXPECT_EQ(faults_.last().hash, CKM_SHA256);

    // A device error during decryption is reported as a plain decryption failure, unlike in
    // signing, where the token's code comes through.
    faults_.fail("C_Decrypt", CKR_DEVICE_REMOVED);
    EXPECT_EQ(open("cert2"), std::to_string(kDecryptionFailed));
}

TEST_F(BridgeTest, AnOaepEnvelopeAsksForOaepFirstAndForTheBareBlockOnAnyRefusal) {
    const std::string oaep = "-keyopt rsa_padding_mode:oaep";
    faults_.reset();
    EXPECT_EQ(open("cert2", oaep), kText);
    // One request is enough when the token can do OAEP itself.
    EXPECT_EQ(faults_.calls("C_DecryptInit"), 1);
    EXPECT_EQ(faults_.last().mechanism, CKM_RSA_PKCS_OAEP);

    for (const CK_RV refusal : {CKR_KEY_FUNCTION_NOT_PERMITTED, CKR_MECHANISM_INVALID, CKR_DEVICE_ERROR}) {
        SCOPED_TRACE(refusal);
        // Sets the code with which a missing mechanism is refused. Each must lead to the same
        // fallback, a device error included.
        faults_.settings().refusal = static_cast<std::uint32_t>(refusal);
        // First the bare block is missing, and OAEP alone must do.
        faults_.settings().missingMechanism = CKM_RSA_X_509;
        EXPECT_EQ(open("cert2", oaep), kText);
        faults_.settings().missingMechanism = CKM_RSA_PKCS_OAEP;
        faults_.reset();
        EXPECT_EQ(open("cert2", oaep), kText);
        // Now OAEP is missing: the first request is refused, and the second asks for the bare
        // block.
        EXPECT_EQ(faults_.calls("C_DecryptInit"), 2);
        EXPECT_EQ(faults_.last().mechanism, CKM_RSA_X_509);
    }
    // SoftHSM's OAEP has SHA-1 only.
    faults_.settings().missingMechanism = rig::kNothing;
    EXPECT_EQ(open("cert2", oaep + " -keyopt rsa_oaep_md:sha256"), kText);
}

TEST_F(BridgeTest, AsksTheTokenForThePaddingAndHashThatWereChosen) {
    const HandlePtr publicKey = handleOf(read(kObjectPublicKey, "cert2"));
    const HandlePtr privateKey = handleOf(read(kObjectPrivateKey, "cert2"));
    // MD5 is the odd one, as it reaches the token as SHA-1. The others keep their hash, and the
    // mask generator always uses the same hash as the padding.
    const std::tuple<int, CK_MECHANISM_TYPE, CK_RSA_PKCS_MGF_TYPE> cases[] = {
        {kHashMd5, CKM_SHA_1, CKG_MGF1_SHA1},
        {kHashSha224, CKM_SHA224, CKG_MGF1_SHA224},
        {kHashSha384, CKM_SHA384, CKG_MGF1_SHA384}};
    for (const auto& [hashId, hash, maskGenerator] : cases) {
        OwnedBlob ciphertext;
        // The result is left unchecked, because the recorded request is what counts here, not
        // whether the token can fulfil it.
        QXXCrypt_PublicEncrypt(publicKey.get(), kText.data(), lengthOf(kText), kPaddingOaep | hashId,
                               &ciphertext);
        EXPECT_EQ(faults_.last().mechanism, CKM_RSA_PKCS_OAEP);
        EXPECT_EQ(faults_.last().hash, hash);
        EXPECT_EQ(faults_.last().maskGenerator, maskGenerator);
    }

    // Without padding the block must be as long as the modulus and smaller in value. 256 bytes
    // that begin with 1 stay below any modulus of 2048 bits, whose top bit is set.
    const std::string block(256, '\x01');
    OwnedBlob ciphertext;
    OwnedBlob opened;
    // Encrypts with the public key from the file, so the token takes part only in the decryption.
    ASSERT_EQ(QXXCrypt_PublicEncrypt(test::publicKey("rsa-enc").get(), block.data(), lengthOf(block),
                                     kPaddingNone, &ciphertext),
              kOk);
    ASSERT_EQ(
        QXXCrypt_PrivateDecrypt(privateKey.get(), ciphertext.data, ciphertext.length, kPaddingNone, &opened),
        kOk);
    EXPECT_EQ(opened.text(), block);

    RSA* rsa = rsaOf(static_cast<EVP_PKEY*>(privateKey->object));
    faults_.reset();
    // A padding the bridge does not know must fail before the token is asked, as the count of 0
    // below confirms.
    EXPECT_EQ(RSA_private_encrypt(20, opened.data, ciphertext.data, rsa, RSA_X931_PADDING), -1);
    // With this method set, public encryption through the same key is refused as well.
    RSA_set_method(rsa, qxxP11Crypt_RSAMethod2());
    EXPECT_EQ(RSA_public_encrypt(20, opened.data, ciphertext.data, rsa, RSA_PKCS1_PADDING), -1);
    EXPECT_EQ(faults_.calls(), 0);
}

TEST_F(BridgeTest, APublicRsaKeyVerifiesOnTheToken) {
    const std::string signature = openssl("dgst -sha256 -sign " + pki("rsa.key") + " " + textFile_);
    const HandlePtr key = handleOf(read(kObjectPublicKey, "cert1"));
    const auto verify = [&](std::string_view text) {
        return QXXCrypt_PureVerify(key.get(), signature.data(), lengthOf(signature), text.data(),
                                   lengthOf(text), kSignHashFirst | int{kHashSha256});
    };
    EXPECT_EQ(verify(kText), kOk);
    EXPECT_EQ(verify("another text"), kSignatureInvalid);
    // The token is asked once for each text, the wrong one included. `C_VerifyRecover` gives back
    // the signed data, so the comparison with the text takes place outside the token.
    EXPECT_EQ(faults_.calls("C_VerifyRecover"), 2);
}

TEST_F(BridgeTest, ReportsTheTokensCodeAndOnlyForTheOperationThatFailed) {
    const HandlePtr key = handleOf(read(kObjectPrivateKey, "cert1"));
    const auto sign = [&] {
        OwnedBlob signature;
        return QXXCrypt_PureSign(key.get(), kText.data(), lengthOf(kText), kSignHashFirst, &signature);
    };
    // Fails the first and then the second Cryptoki call of a signature. The clean attempt after
    // each shows that an old error code does not stick to the key.
    for (const int failingCall : {1, 2}) {
        faults_.failCall(failingCall, CKR_DEVICE_REMOVED);
        EXPECT_EQ(sign(), kP11DeviceRemoved);
        EXPECT_EQ(sign(), kOk);
    }
    ASSERT_EQ(QXXP11_Logout(session_), kOk);
    EXPECT_EQ(sign(), kP11NotLoggedIn);
}

TEST_F(BridgeTest, AKeyThatOutlivesItsHandleFails) {
    HandlePtr handle = handleOf(read(kObjectPrivateKey, "cert1"));
    // `get1` takes a reference of its own, so the RSA object is still valid memory after the
    // handle has gone.
    const RsaPtr rsa{EVP_PKEY_get1_RSA(static_cast<EVP_PKEY*>(handle->object))};
    handle.reset();
    Bytes signature(256);
    // The object has lost its way to the token, so it must report an error and not use what the
    // handle owned.
    EXPECT_EQ(RSA_private_encrypt(lengthOf(kText), bytesOf(kText).data(), signature.data(), rsa.get(),
                                  RSA_PKCS1_PADDING),
              -1);
}

TEST_F(BridgeTest, RefusesRecordsThatAreNoUsableKey) {
    const auto refusal = [&](QXXP11_Object object) {
        HandlePtr handle;
        const int result = QXXP11Crypt_P11ToKeyHandle(session_, &object, 0, outPtr(handle));
        // The detail is taken out of the record whether or not a key comes of it, so a caller
        // cannot use the record twice.
        EXPECT_TRUE(detailOf<std::monostate>(object));
        return result;
    };
    const auto keyWith = [](CK_KEY_TYPE type, std::string_view curve, std::string_view point) {
        QXXP11_Object key = named(kObjectPrivateKey, "");
        auto& detail = key.detail.emplace<QXXP11_PrivateKeyDetail>();
        detail.keyType = type;
        detail.ecParams.assign(curve.begin(), curve.end());
        detail.ecPoint.assign(point.begin(), point.end());
        return key;
    };
    // The curve is given as an encoded object identifier, tag and length included, just as a token
    // returns it.
    const std::string p256 = fromHex("06082A8648CE3D030107");
    const std::string brainpool = fromHex("06092B2403030208010107");
    // The encoded key has 26 bytes of header. What remains is the point: one leading byte and two
    // coordinates of 32 bytes, 65 in all.
    const std::string point = derOf(publicKey("ec256")).substr(26);
    EXPECT_EQ(refusal(keyWith(CKK_EC, p256, point)), kOk);
    EXPECT_EQ(refusal(keyWith(CKK_EC, brainpool, point)), kBadArgument);
    // One byte short, so the second coordinate is incomplete.
    EXPECT_EQ(refusal(keyWith(CKK_EC, p256, point.substr(0, 64))), kBadArgument);
    EXPECT_EQ(refusal(keyWith(CKK_EC, p256, "")), kBadArgument);
    // The key type is supported, but the record holds no modulus to build a key from.
    EXPECT_EQ(refusal(keyWith(CKK_RSA, "", "")), kUnusableKey);
    EXPECT_EQ(refusal(keyWith(CKK_DSA, "", "")), kUnusableKey);
    EXPECT_EQ(refusal(read(kObjectCertificate, "cert1")), kUnusableKey);

    QXXP11_Object key = read(kObjectPrivateKey, "cert1");
    // An emptied record is what an earlier use leaves behind. It must be refused and not read.
    key.detail = {};
    Block<char> text;
    EXPECT_EQ(QXXP11Crypt_XPureSign(session_, &key, "x", 1, kSignHashFirst, outPtr(text)), kBadArgument);
}

class EcBridgeTest : public testing::WithParamInterface<std::string>, public BridgeTest {
protected:
    // One name serves for the card and for both certificates, so `cert1` signs as well as decrypts
    // in these tests.
    EcBridgeTest() : BridgeTest(GetParam(), GetParam(), GetParam()) {}
};

TEST_P(EcBridgeTest, SignsWhicheverWayTheCardAnswers) {
    // PKCS#11 defines an ECDSA signature as two numbers side by side, while some answers come in
    // DER. `openssl` must accept the result in both cases.
    for (const bool inDer : {false, true}) {
        faults_.settings().ecdsaInDer = inDer;
        expectSignedData(kSignAttributes, kHashSha384);
        expectPureSignature();
    }
    faults_.fail("C_SignInit", CKR_DEVICE_REMOVED);
    EXPECT_EQ(pureSign(), kP11DeviceRemoved);
}

TEST_P(EcBridgeTest, OpensAnEnvelope) {
    EXPECT_EQ(open("cert1"), kText);
}

TEST_P(EcBridgeTest, AgreesOnTheSecretThatOpenSslDerives) {
    // `ec256` without its first two letters gives the group `P-256`.
    openssl("genpkey -algorithm EC -pkeyopt group:P-" + GetParam().substr(2) + " -out " + dir_ / "peer.key");
    openssl("pkey -pubout -outform DER -in " + dir_ / "peer.key" + " -out " + dir_ / "peer.pub");
    // Both sides of a key agreement reach the same secret, so the key file and the peer's public
    // key yield what the token must derive.
    const std::string expected = openssl("pkeyutl -derive -inkey " + pki(signer_ + ".key") +
                                         " -peerform DER -peerkey " + dir_ / "peer.pub");

    const HandlePtr peer = decode(kHandlePublicKey, rig::readFile(dir_ / "peer.pub"));
    const HandlePtr key = handleOf(read(kObjectPrivateKey, "cert1"));
    Block<std::uint8_t> secret;
    ASSERT_EQ(QXXCrypt_ECDHComputeKey(key.get(), peer.get(), nullptr, 0, 0, 0, outPtr(secret)), kOk);
    // The reference sets the length to compare: 32 bytes for P-256, 66 for P-521.
    EXPECT_EQ(textOf(secret.get(), lengthOf(expected)), expected);
    // The secret was derived on the token, and in a single request.
    EXPECT_EQ(faults_.calls("C_DeriveKey"), 1);

    faults_.fail("C_DeriveKey", CKR_DEVICE_REMOVED);
    EXPECT_EQ(QXXCrypt_ECDHComputeKey(key.get(), peer.get(), nullptr, 0, 0, 0, outPtr(secret)),
              kP11DeviceRemoved);
}

INSTANTIATE_TEST_SUITE_P(Curves, EcBridgeTest, testing::Values("ec256", "ec384", "ec521"));

}  // namespace
}  // namespace vela::test
