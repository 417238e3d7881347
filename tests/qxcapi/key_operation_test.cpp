/*
 * Exercises signing, verifying, encrypting and decrypting with an RSA key pair, using openssl as
 * the counterpart in each direction. The fixture decodes both halves of one key and calls through
 * the function table each handle carries, so the private half signs and decrypts while the public
 * half verifies and encrypts. Output goes either to a blob the toolkit allocates or to a caller's
 * buffer, whose length field is capacity on the way in and size on the way out.
 */
#include "qxcapi/hash.h"
#include "qxcapi/helpers.h"
#include "qxcapi/key.h"
#include "qxcapi/pin.h"
#include "qxcapi/signature.h"

namespace vela::test {
namespace {

/// The operations are reached through the keys' tables.
class KeyOperation : public ContainerTest {
protected:
    int sign(std::string_view input, unsigned flags, QXXCryptBlob& out, const char* pin = nullptr) const {
        return secret->keyOps->sign(secret.get(), input.data(), lengthOf(input), pin, flags, &out);
    }

    std::string signatureOf(std::string_view input, unsigned flags, const char* pin = nullptr) const {
        OwnedBlob signature;
        require(sign(input, flags, signature, pin));
        return toHex(signature.text());
    }

    int verify(std::string_view signature, std::string_view input, unsigned flags) const {
        return open->keyOps->verify(open.get(), signature.data(), lengthOf(signature), input.data(),
                                    lengthOf(input), flags);
    }

    int encrypt(std::string_view plain, QXXCryptBlob& out) const {
        return open->keyOps->encrypt(open.get(), plain.data(), lengthOf(plain), 0, &out);
    }

    int decrypt(std::string_view cipher, QXXCryptBlob& out) const {
        return secret->keyOps->decrypt(secret.get(), cipher.data(), lengthOf(cipher), 0, &out);
    }

    std::string signedByOpenSsl(const std::string& hash) const {
        return openssl("dgst -" + hash + " -sign " + keyPath + " " + dataPath);
    }

    const std::string data = "a filing";
    // Members are initialised in the order declared: this one needs the text above it, and the
    // folder that the base class has already made.
    const std::string dataPath = file("data", data);
    const std::string keyPath = pki("rsa.key");
    const CapiHandlePtr secret = capiDecode(kCapiPrivateKey, privateKeyDer("rsa"));
    const CapiHandlePtr open = capiDecode(kCapiPublicKey, publicKeyDer("rsa"));
};

TEST_F(KeyOperation, SignsAndVerifiesAsOpenSslDoes) {
    // Id 0 stands beside 2 because a missing algorithm must mean SHA-1.
    const std::pair<unsigned, std::string> hashes[] = {{0, "sha1"},   {1, "md5"},    {2, "sha1"},
                                                       {4, "sha256"}, {5, "sha384"}, {6, "sha512"}};
    for (const auto& [id, name] : hashes) {
        SCOPED_TRACE(name);
        const std::string expected = signedByOpenSsl(name);
        const std::string digest = openssl("dgst -binary -" + name + " " + dataPath);
        // With kCapiHashFirst the input is the text itself, without it the finished digest. RSA
        // signatures with PKCS #1 v1.5 padding are deterministic, so both ways must match openssl
        // byte for byte.
        EXPECT_EQ(signatureOf(data, id | kCapiHashFirst), toHex(expected));
        EXPECT_EQ(signatureOf(digest, id), toHex(expected));
        EXPECT_EQ(verify(expected, data, id | kCapiHashFirst), kOk);
        EXPECT_EQ(verify(expected, digest, id), kOk);
        EXPECT_EQ(verify(expected, "another filing", id | kCapiHashFirst), kSignatureInvalid);
    }
    // Given no digest option, pkeyutl pads the 32 bytes as they are, without naming a hash
    // algorithm inside the signature. The flag must do the same.
    const std::string digest(32, 'd');
    EXPECT_EQ(signatureOf(digest, kHashSha256 | kCapiBareDigest),
              toHex(openssl("pkeyutl -sign -inkey " + keyPath + " -in " + file("digest", digest))));
}

TEST_F(KeyOperation, RefusesWhatItCannotSignOrVerify) {
    OwnedBlob none;
    const std::string signature = signedByOpenSsl("sha1");
    // 19 and 21 lie on either side of SHA-1's 20 bytes. 28 is the right length for SHA-224, so
    // there it is the algorithm that is refused.
    for (const auto& [length, flags] : {std::pair{19, kHashSha1}, {21, kHashSha1}, {28, kHashSha224}}) {
        EXPECT_EQ(sign(std::string(length, 'd'), flags, none), kBadArgument);
        EXPECT_EQ(verify(signature, std::string(length, 'd'), flags), kBadArgument);
    }
    // A signature eight times the key's size counts as a wrong signature, not as a bad argument.
    EXPECT_EQ(verify(std::string(2048, 's'), data, kCapiHashFirst), kSignatureInvalid);
    EXPECT_NE(verify("", data, kCapiHashFirst), kOk);
    EXPECT_EQ(QXXCAPI_PureSign(open.get(), "d", 1, nullptr, kCapiHashFirst, &none), kWrongHandleType);
    EXPECT_EQ(QXXCAPI_PureVerify(secret.get(), "s", 1, "d", 1, kCapiHashFirst), kWrongHandleType);
    // Both tables must have an entry even for the operation their key cannot do, because it is
    // called here and has to report failure.
    EXPECT_EQ(secret->keyOps->encrypt(secret.get(), "d", 1, 0, &none), kCallFailed);
    EXPECT_EQ(open->keyOps->decrypt(open.get(), "d", 1, 0, &none), kCallFailed);
}

TEST_F(KeyOperation, SignsIntoACallersBuffer) {
    Bytes buffer(300);
    // The signature takes 256 bytes. 0 and 255 are too small, 256 just fits, and at 300 the length
    // comes down to 256. The refused calls report 256 as well, so a caller can ask for the size
    // first.
    for (const int capacity : {0, 255, 256, 300}) {
        QXXCryptBlob out{capacity, buffer.data()};
        EXPECT_EQ(sign(data, kCapiHashFirst, out), capacity < 256 ? kBufferTooSmall : kOk);
        EXPECT_EQ(out.length, 256);
    }
    EXPECT_EQ(textOf(buffer.data(), 256), signedByOpenSsl("sha1"));
}

TEST_F(KeyOperation, SignsWithAProviderThatTakesNoPin) {
    EXPECT_EQ(QXXCAPI_SetPrivateKeyPin(nullptr, "", 0), kOk);
    EXPECT_EQ(QXXCAPI_SetPrivateKeyPin(open.get(), "1234", 0), kWrongHandleType);
    // A refused PIN is not remembered as given.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(QXXCAPI_SetPrivateKeyPin(secret.get(), "1234", 0), kCallFailed);
    // Signing with the PIN that was just refused still works: for this provider it must not get in
    // the way of the signature.
    EXPECT_EQ(signatureOf(data, kCapiHashFirst, "1234"), toHex(signedByOpenSsl("sha1")));
}

TEST_F(KeyOperation, EncryptsForOpenSsl) {
    EXPECT_EQ(open->keyOps->size(open.get()), 256);
    // 5 + 240 = 245 characters, the most a 256-byte key can take, as PKCS #1 v1.5 padding needs at
    // least 11 bytes. One more is refused. The distinct start would expose reversed bytes.
    const std::string longest = "first" + std::string(240, 'x');
    OwnedBlob cipher;
    EXPECT_EQ(encrypt(longest + "x", cipher), kBadArgument);
    ASSERT_EQ(encrypt(longest, cipher), kOk);
    EXPECT_EQ(openssl("pkeyutl -decrypt -inkey " + keyPath + " -in " + file("cipher", cipher.text())),
              longest);

    // The cipher text is as long as the key, so even the 8 bytes of "a filing" need 256.
    Bytes buffer(255);
    QXXCryptBlob small{lengthOf(buffer), buffer.data()};
    EXPECT_EQ(encrypt(data, small), kBufferTooSmall);
    EXPECT_EQ(small.length, 256);
}

TEST_F(KeyOperation, DecryptsWhatOpenSslEncrypted) {
    const std::string cipher = openssl("pkeyutl -encrypt -inkey " + keyPath + " -in " + dataPath);
    OwnedBlob plain;
    ASSERT_EQ(decrypt(cipher, plain), kOk);
    EXPECT_EQ(plain.text(), data);

    // The filler makes sure that a zero found after the plain text was not there before the calls.
    Bytes buffer(256, '#');
    // Room for a full 256-byte block is demanded although the plain text has 8 bytes. The refusal
    // sets the length to 256, which lets the same blob pass on the second call.
    QXXCryptBlob out{255, buffer.data()};
    EXPECT_EQ(decrypt(cipher, out), kBufferTooSmall);
    ASSERT_EQ(out.length, 256);
    ASSERT_EQ(decrypt(cipher, out), kOk);
    // On success the length is 8, and the ninth byte compared is the closing zero.
    EXPECT_EQ(textOf(out.data, out.length + 1), data + '\0');

    // A block of 0x01 bytes is smaller than a 2048-bit modulus, so openssl can encrypt it raw. It
    // lacks the leading 00 02 of PKCS #1 v1.5 encryption, so removing the padding must fail.
    const std::string unpadded = openssl("pkeyutl -encrypt -pkeyopt rsa_padding_mode:none -inkey " + keyPath +
                                         " -in " + file("block", std::string(256, 1)));
    OwnedBlob none;
    EXPECT_EQ(decrypt(unpadded, none), kDecryptionFailed);
    EXPECT_EQ(none.data, nullptr);
}

}  // namespace
}  // namespace vela::test
