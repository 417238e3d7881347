/*
 * Checks the library's encrypt, decrypt and key agreement calls against OpenSSL, which works with
 * the same RSA and EC keys. run() wraps one library call and leaves its bytes in output_, while
 * pkeyutl() does the counterpart outside the library. faults_ counts the calls that reach the
 * module and can make a mechanism missing or a length odd. It is reset wherever earlier calls
 * would blur an expected count.
 */
#include "pkcs11/key_operations.h"

#include "pkcs11/card_fixture.h"
#include "pkcs11/key_agreement.h"
#include "toolkit/helpers.h"

namespace vela::test {
namespace {

constexpr QXXP11_OAEPParams kOaepSha1{CKM_SHA_1, CKG_MGF1_SHA1, CKZ_DATA_SPECIFIED, nullptr, 0};

class KeyOperationsTest : public CardFixture {
protected:
    using CardFixture::CardFixture;

    /// Leaves the result in `output_`.
    int run(decltype(QXXP11_Encrypt)* operation, QXXP11_Object key, std::string_view in,
            const QXXP11_OAEPParams* oaep = nullptr, CK_ULONG capacity = 256) {
        // capacity is this call's own copy and works both ways: the operation reads the room in
        // the buffer from it and writes the result's length back. Decrypting "text" turns 256 into
        // 4, and substr() drops the unused rest. A failure empties output_, so an earlier result
        // cannot pass for a new one.
        Bytes out(capacity);
        const int result =
            operation(session_, &key, bytesOf(in).data(), countOf(in), out.data(), &capacity, oaep);
        output_ = result == kOk ? textOf(out).substr(0, capacity) : "";
        return result;
    }

    std::string pkeyutl(const std::string& arguments, std::string_view in) {
        // Signatures and ciphertexts are binary, so they go in through a file, which each call
        // overwrites.
        rig::writeFile(dir_ / "in", in);
        return openssl("pkeyutl " + arguments + " -in " + dir_ / "in");
    }

    rig::TempDir dir_;
    std::string output_;
};

TEST_F(KeyOperationsTest, SignsAndRecoversAsOpenSslDoes) {
    const QXXP11_Object key = named(kObjectPrivateKey, "cert1");
    // Has to come before logIn(), since it expects the private key to be refused without a login.
    EXPECT_EQ(run(QXXP11_Encrypt, key, "digest"), kP11NotLoggedIn);
    logIn();
    const std::string signature = pkeyutl("-sign -inkey " + pki("rsa.key"), "digest");
    ASSERT_EQ(run(QXXP11_Encrypt, key, "digest"), kOk);
    // Private key padding of this kind holds no random bytes, so both signatures must match byte
    // for byte.
    EXPECT_EQ(output_, signature);
    ASSERT_EQ(run(QXXP11_Decrypt, named(kObjectPublicKey, "cert1"), signature), kOk);
    EXPECT_EQ(output_, "digest");

    EXPECT_EQ(run(QXXP11_Encrypt, named(kObjectCertificate, "cert1"), "digest"), kP11NotSupported);
    EXPECT_EQ(run(QXXP11_Decrypt, named(kObjectPrivateKey, "other"), signature), kP11NoSuchObject);
}

TEST_F(KeyOperationsTest, EncryptsAndDecryptsWithEitherPadding) {
    logIn();
    for (const QXXP11_OAEPParams* oaep : {&kOaepSha1, static_cast<const QXXP11_OAEPParams*>(nullptr)}) {
        const std::string key =
            " -inkey " + pki("rsa-enc.key") + (oaep ? " -pkeyopt rsa_padding_mode:oaep" : "");
        ASSERT_EQ(run(QXXP11_Encrypt, named(kObjectPublicKey, "cert2"), "to the card", oaep), kOk);
        // Both encryption paddings are random, so two ciphertexts of one text differ. Each side
        // therefore opens what the other has sealed.
        EXPECT_EQ(pkeyutl("-decrypt" + key, output_), "to the card");
        ASSERT_EQ(
            run(QXXP11_Decrypt, named(kObjectPrivateKey, "cert2"), pkeyutl("-encrypt" + key, "text"), oaep),
            kOk);
        EXPECT_EQ(output_, "text");
    }
    faults_.reset();
    faults_.settings().missingMechanism = CKM_RSA_PKCS_OAEP;
    EXPECT_EQ(run(QXXP11_Encrypt, named(kObjectPublicKey, "cert2"), "text", &kOaepSha1),
              kP11MechanismInvalid);
    // One attempt only: without OAEP the call fails and does not fall back to the other padding.
    EXPECT_EQ(faults_.calls("C_EncryptInit"), 1);
}

TEST_F(KeyOperationsTest, ALengthQueryOrABufferThatIsTooSmallReachesNoOperation) {
    logIn();
    const std::string envelope = pkeyutl("-encrypt -inkey " + pki("rsa-enc.key"), "text");
    const struct {
        decltype(QXXP11_Encrypt)* operation;
        QXXP11_Object key;
        const char* function;
        std::string block;
    } cases[] = {{QXXP11_Encrypt, named(kObjectPrivateKey, "cert1"), "C_Sign", "digest"},
                 {QXXP11_Decrypt, named(kObjectPrivateKey, "cert2"), "C_Decrypt", envelope},
                 {QXXP11_Encrypt, read(kObjectPrivateKey, "cert1"), "C_Sign", "digest"}};
    for (const auto& [operation, key, function, block] : cases) {
        faults_.reset();
        QXXP11_Object located = key;
        CK_ULONG length = 0;
        EXPECT_EQ(
            operation(session_, &located, bytesOf(block).data(), countOf(block), nullptr, &length, nullptr),
            kOk);
        // The answer is the size of the RSA block, even for the decryption, whose text has only 4
        // bytes.
        EXPECT_EQ(length, 256u);
        // One byte less than the block is refused, although "text" itself would fit.
        EXPECT_EQ(run(operation, key, block, nullptr, 255), kP11BufferTooSmall);
        EXPECT_EQ(faults_.calls(function), 0) << function;
        EXPECT_EQ(run(operation, key, block), kOk);
        EXPECT_EQ(faults_.calls(function), 1) << function;
    }
}

class EcOperationsTest : public KeyOperationsTest {
protected:
    EcOperationsTest() : KeyOperationsTest("ec256") { logIn(); }
};

TEST_F(EcOperationsTest, SignsWithEcdsaWhateverThePadding) {
    // The OAEP parameters have no effect on an EC key. The signature is two 32 byte numbers, hence
    // 64 bytes.
    ASSERT_EQ(run(QXXP11_Encrypt, read(kObjectPrivateKey, "cert1"), std::string(32, 'd'), &kOaepSha1), kOk);
    EXPECT_EQ(faults_.last().mechanism, CKM_ECDSA);
    EXPECT_EQ(output_.size(), 64u);

    QXXP11_Object key = read(kObjectPrivateKey, "cert1");
    CK_ULONG length = 0;
    EXPECT_EQ(QXXP11_Encrypt(session_, &key, bytesOf("digest").data(), 6, nullptr, &length, nullptr), kOk);
    EXPECT_EQ(length, 64u);
    // Still the one signature from above: the length query added none.
    EXPECT_EQ(faults_.calls("C_Sign"), 1);
}

TEST_F(EcOperationsTest, AgreesOnASecretWithEitherMechanismAndEachFormOfThePoint) {
    openssl("genpkey -algorithm EC -pkeyopt group:P-256 -out " + dir_ / "peer.key");
    const std::string peer = openssl("pkey -pubout -outform DER -in " + dir_ / "peer.key");
    // The DER form of a P-256 public key ends with the uncompressed point: the byte 04 and two
    // coordinates of 32 bytes.
    const ByteView point = bytesOf(peer).last(65);
    openssl("pkey -pubout -in " + pki("ec256.key") + " -out " + dir_ / "card.pub");
    const std::string expected =
        openssl("pkeyutl -derive -inkey " + dir_ / "peer.key" + " -peerkey " + dir_ / "card.pub");

    // The point is offered as 67 bytes (DER wrapped), then 65 (plain), then 64 (without the
    // leading 04). A missing first mechanism costs one attempt more, so 64 bytes take 3 attempts
    // or 1 + 3 = 4.
    const struct {
        bool otherMechanism;
        std::uint32_t pointLength;
        int attempts;
    } cases[] = {{false, 67, 1}, {false, 65, 2}, {false, 64, 3}, {true, 67, 2}, {true, 64, 4}};
    QXXP11_Object key = named(kObjectPrivateKey, "cert1");
    Bytes secret(32);
    const auto agree = [&] {
        // Starts the count anew for each agreement. The expected attempts rely on the settings
        // made just before staying in force.
        faults_.reset();
        return QXXP11_ECDHComputeKey(session_, &key, point.data(), countOf(point), nullptr, 0, 0,
                                     secret.data(), nullptr);
    };
    for (const auto& [otherMechanism, pointLength, attempts] : cases) {
        faults_.settings().missingMechanism = otherMechanism ? CKM_ECDH1_DERIVE : rig::kNothing;
        faults_.settings().ecdhPointLength = pointLength;
        // Wipes the last secret, which is the same in each case and would otherwise hide a call
        // that wrote nothing.
        secret.assign(32, 0);
        ASSERT_EQ(agree(), kOk) << pointLength;
        EXPECT_EQ(textOf(secret), expected);
        EXPECT_EQ(faults_.calls("C_DeriveKey"), attempts);
    }

    faults_.settings().oddAttribute = CKA_VALUE;
    faults_.settings().oddLength = 31;
    EXPECT_EQ(agree(), 9025) << "CKR_KEY_SIZE_RANGE";
    // No form of the point has 1 byte, so each attempt is refused and the odd value length no
    // longer matters.
    faults_.settings().ecdhPointLength = 1;
    EXPECT_EQ(agree(), 9035) << "CKR_MECHANISM_PARAM_INVALID";
}

}  // namespace
}  // namespace vela::test
