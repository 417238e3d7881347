/*
 * Encrypts for the fixtures' certificates and decrypts again, with the toolkit on one side and the
 * openssl command on the other. Messages pass through DER in between, so a test opens what a
 * receiver would get and not the structure left in memory. Refusals have to leave the output
 * empty, which decrypt() checks, and several are told apart by the last reason on OpenSSL's error
 * queue. The last test opens a signed and enveloped message with OpenSSL's library and with the
 * toolkit, and verifies the signature over what each one yields.
 */
#include "toolkit/containers/pkcs7_envelope.h"

#include <gtest/gtest.h>
#include <openssl/err.h>

#include "toolkit/containers/messages.h"
#include "toolkit/containers/pkcs7_streams.h"
#include "toolkit/core/error_queue.h"
#include "toolkit/keys/sign_flags.h"

namespace vela::test {
namespace {

// The pointer is borrowed, so the handle must outlive its use.
X509* certOf(const HandlePtr& handle) {
    return static_cast<X509*>(handle->object);
}

CertListPtr listOf(std::initializer_list<std::string_view> names) {
    CertListPtr list{sk_X509_new_null()};
    // The handle is a temporary that is gone after this statement, so the list takes a reference
    // of its own.
    for (const auto name : names) X509_add_cert(list.get(), certOf(certificate(name)), X509_ADD_FLAG_UP_REF);
    return list;
}

// Consumes the message, since the handle becomes its owner.
std::string encoded(Pkcs7Ptr message) {
    HandlePtr handle;
    require(wrap(std::move(message), outPtr(handle)));
    return derOf(handle);
}

/// What was written, or after a failure, nothing.
std::optional<std::string> decrypt(const std::string& der, const char* cert, const char* key, int flags = 0) {
    const BioPtr out = memoryWriter();
    if (qxxCrypt_PKCS7Decrypt(messageOf(decode(kHandlePkcs7, der)), privateKey(key).get(),
                              certOf(certificate(cert)), out.get(), flags))
        return std::string{textOf(contentOf(out.get()))};
    // Some failures show only at the end of the data, in the padding, so this also proves that
    // nothing was written too early.
    EXPECT_TRUE(contentOf(out.get()).empty());
    return std::nullopt;
}

TEST(Pkcs7Envelope, OpensslOpensItForEachRecipient) {
    const CertListPtr recipients = listOf({"leaf", "rsa-enc"});
    // This is 625 blocks of 16 bytes or 1250 of 8, so the CBC ciphers add a whole block of
    // padding.
    const std::string content(10'000, 'x');
    const std::pair<const EVP_CIPHER*, int> cases[] = {
        {EVP_des_ede3_cbc(), 0x04}, {EVP_aes_128_cbc(), 0x40}, {EVP_rc2_40_cbc(), 0x43}, {EVP_rc4(), 0x46}};
    for (const auto& [cipher, flags] : cases) {
        SCOPED_TRACE(flags);
        Pkcs7Ptr message = qxxCrypt_PKCS7Encrypt(recipients.get(), cipher, bytesOf(content), flags);
        ASSERT_TRUE(message);
        const std::string der = encoded(std::move(message));
        // These bytes are the object identifier of RSAES-OAEP, 1.2.840.113549.1.1.7, which may
        // appear only when the flags ask for that padding.
        EXPECT_EQ(holdsHex(der, "06092A864886F70D010107"), (flags & kPaddingOaep) != 0);
        EXPECT_EQ(opensslDecrypt(der, "leaf"), content);
        EXPECT_EQ(decrypt(der, "rsa-enc", "rsa-enc"), content);
    }
}

TEST(Pkcs7Envelope, IsNotMadeWithoutAUsableRecipientOrHash) {
    const auto refusal = [](const CertListPtr& recipients, int flags) {
        EXPECT_FALSE(qxxCrypt_PKCS7Encrypt(recipients.get(), EVP_aes_128_cbc(), bytesOf(kContent), flags));
        return lastErrorReason();
    };
    // The test above accepts 0x40 with this cipher and recipient, so it is the added bit that
    // makes the hash unknown.
    EXPECT_EQ(refusal(listOf({"rsa-enc"}), 0x41), PKCS7_R_UNKNOWN_DIGEST_TYPE);
    // An EC key cannot take part in RSA key transport. An empty list is refused with the same
    // reason, so no message is made that nobody could open.
    EXPECT_EQ(refusal(listOf({"ec256"}), 0), PKCS7_R_ERROR_ADDING_RECIPIENT);
    EXPECT_EQ(refusal(listOf({}), 0), PKCS7_R_ERROR_ADDING_RECIPIENT);
}

TEST(Pkcs7Envelope, OpensWhatOpensslMakes) {
    const std::string oaep = "-aes256 -keyopt rsa_padding_mode:oaep -keyopt rsa_oaep_md:";
    // With -stream, openssl writes the content in pieces of indefinite length, which the reader
    // has to join.
    EXPECT_EQ(decrypt(opensslEncrypt("rsa-enc", "-des3 -stream"), "rsa-enc", "rsa-enc"), kContent);
    EXPECT_EQ(decrypt(opensslEncrypt("rsa-enc", oaep + "sha256"), "rsa-enc", "rsa-enc"), kContent);
    EXPECT_FALSE(decrypt(opensslEncrypt("rsa-enc", oaep + "md5"), "rsa-enc", "rsa-enc"));

    const std::string text = cms("-encrypt -aes128 -outform DER -recip " + pki("rsa-enc.pem"),
                                 "Content-Type: text/plain\r\n\r\nbody");
    // PKCS7_TEXT removes the MIME header together with the blank line after it.
    EXPECT_EQ(decrypt(text, "rsa-enc", "rsa-enc", PKCS7_TEXT), "body");
}

TEST(Pkcs7Envelope, WritesNothingUnlessAllOfItDecrypts) {
    std::string der = opensslEncrypt("rsa-enc");
    // First no recipient entry fits the certificate, then the key does not fit the entry, and then
    // the content lacks the text header that PKCS7_TEXT requires.
    EXPECT_FALSE(decrypt(der, "leaf", "leaf"));
    EXPECT_FALSE(decrypt(der, "rsa-enc", "leaf"));
    EXPECT_FALSE(decrypt(der, "rsa-enc", "rsa-enc", PKCS7_TEXT));
    // This holds only the type of enveloped data, 1.2.840.113549.1.7.3, and no body.
    EXPECT_FALSE(decrypt(fromHex("300B06092A864886F70D010703"), "rsa-enc", "rsa-enc"));
    EXPECT_FALSE(decrypt(derOf(sign("rsa", 0, 0)), "rsa", "rsa"));
    EXPECT_EQ(lastErrorReason(), PKCS7_R_WRONG_CONTENT_TYPE);

    // In CBC, a bit changed in one block of ciphertext changes the same bit in the next block of
    // plaintext. The 17th byte from the end closes the last block but one. The 33 bytes of content
    // take 15 bytes of padding, so the final 0x0F becomes 0x4F, more than a block holds.
    der[der.size() - 17] ^= 0x40;  // Changes the last byte of the padding.
    EXPECT_FALSE(decrypt(der, "rsa-enc", "rsa-enc"));
    EXPECT_EQ(lastErrorReason(), PKCS7_R_DECRYPT_ERROR);
}

// The `openssl` command does not know this type of message, but its library does.
TEST(Pkcs7Envelope, SignedAndEnvelopedDataOpensAndVerifies) {
    const HandlePtr cert = certificate("rsa");
    const HandlePtr key = privateKey("rsa");
    Pkcs7Ptr made = qxxCrypt_PKCS7SignAndEnvelope({certOf(cert), key.get(), nullptr}, listOf({"leaf"}).get(),
                                                  EVP_aes_128_cbc(), bytesOf(kContent), kSignAttributes, 4);
    ASSERT_TRUE(made);
    const HandlePtr received = decode(kHandlePkcs7, encoded(std::move(made)));
    PKCS7* message = messageOf(received);
    // The message carries the signer's certificate but not the recipient's.
    EXPECT_EQ(certificatesIn(received), certificatesNamed({"rsa"}));

    const HandlePtr recipient = certificate("leaf");
    const HandlePtr recipientKey = privateKey("leaf");
    const BioPtr chains[] = {
        BioPtr{PKCS7_dataDecode(message, static_cast<EVP_PKEY*>(recipientKey->object), nullptr,
                                certOf(recipient))},
        qxxCrypt_PKCS7DataDecode(message, recipientKey.get(), nullptr, certOf(recipient))};
    for (const BioPtr& chain : chains) {
        char content[100];
        // The digest in the chain sees the content only as it is read, so the read has to come
        // before the signature check.
        EXPECT_EQ(textOf(content, BIO_read(chain.get(), content, sizeof content)), kContent);
        EXPECT_EQ(PKCS7_signatureVerify(chain.get(), message, firstSigner(received), certOf(cert)), 1);
    }
}

}  // namespace
}  // namespace vela::test
