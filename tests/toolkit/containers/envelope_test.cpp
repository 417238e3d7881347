/*
 * Encrypts and decrypts PKCS#7 envelopes in both directions against the openssl tool, so that a
 * mistake shared by the library's two halves cannot hide. `encrypt` and `decrypt` wrap the calls
 * and return the code with the bytes, which lets a test check that a failure also gives no
 * content. Other tests damage a message, by its bytes or through the OpenSSL structure behind the
 * handle, and expect a certain code. The last part covers messages that are signed first and then
 * enveloped.
 */
#include "toolkit/containers/envelope.h"

#include <gtest/gtest.h>

#include <vector>

#include "rig/files.h"
#include "toolkit/containers/messages.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/pkcs7_verification.h"
#include "toolkit/containers/signed_envelope.h"
#include "toolkit/keys/cipher_key.h"

namespace vela::test {
namespace {

/// A result code, and the bytes that came with it.
using Outcome = std::pair<int, std::string>;

const Outcome kOpened{kOk, kContent};

// Returns the bytes even on failure, so a comparison with an empty `Outcome` proves that nothing
// leaked out.
Outcome encrypt(const std::vector<const QXXCryptHandle*>& recipients, int cipherId, int digestFlags = 0,
                std::string_view content = kContent) {
    OwnedBlob der;
    const int result = QXXCrypt_EnvelopeEncrypt(recipients.data(), lengthOf(recipients), content.data(),
                                                lengthOf(content), cipherId, digestFlags, &der);
    return {result, std::string{der.text()}};
}

// Without a certificate the recipient has to be found by the private key alone.
Outcome decrypt(std::string_view der, const char* cert, const char* key) {
    OwnedBlob content;
    const int result = QXXCrypt_Decrypt(cert ? certificate(cert).get() : nullptr, privateKey(key).get(),
                                        der.data(), lengthOf(der), 0, &content);
    return {result, std::string{content.text()}};
}

TEST(Envelope, OpensslOpensEachCipherAndKeyTransport) {
    // Both are the beginning of DER: the object identifier declares nine bytes and eight are here.
    // A case adds the ninth, which picks the algorithm.
    const std::string rsa = "06092A864886F70D0101";
    const std::string sha2 = "300B06096086480165030402";
    // Cipher 0 gives the same cipher as 1, as the first and last rows show. For RSA the 0x40 bit
    // of the digest flags selects OAEP and so changes the key algorithm; without it the digest
    // flags leave that algorithm as it is.
    const struct {
        const char* recipient;
        int cipherId;
        int digestFlags;
        std::string cipherOid;
        std::string keyAlgorithm;
    } cases[] = {
        {"rsa-enc", 0, 0, "2B0E030207", rsa + "01"},
        {"rsa-enc", 2, 0x04, "2A864886F70D0307", rsa + "01"},
        {"rsa-enc", 4, 0, "2A864886F70D0304", rsa + "01"},
        {"rsa-enc", 0x105, 0x41, "608648016503040102", rsa + "073000"},
        {"rsa-enc", 6, 0x44, "608648016503040116", sha2 + "01A11A3018" + rsa + "08" + sha2 + "01"},
        {"ec256", 7, 0, "60864801650304012A", "2B81051086483F0002"},
        {"ec384", 2, 0x45, "2A864886F70D0307", "2B8104010B02"},
        {"ec521", 1, 6, "2B0E030207", "2B8104010B03"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string{each.recipient} + " " + std::to_string(each.cipherId));
        const auto [result, der] =
            encrypt({certificate(each.recipient).get()}, each.cipherId, each.digestFlags);
        ASSERT_EQ(result, kOk);
        // Opening the message would not show which algorithms were used, so their encodings are
        // looked for in the bytes.
        EXPECT_TRUE(holdsHex(der, each.cipherOid));
        EXPECT_TRUE(holdsHex(der, each.keyAlgorithm));
        EXPECT_EQ(opensslDecrypt(der, each.recipient), kContent);
        EXPECT_EQ(decrypt(der, each.recipient, each.recipient), kOpened);
    }
}

TEST(Envelope, OpensWhatOpensslMakes) {
    // Beyond the ciphers, these cover a streamed encoding of indefinite length, a recipient named
    // by key identifier, and digests for OAEP and key derivation other than the defaults.
    const std::pair<const char*, const char*> cases[] = {
        {"rsa-enc", "-des3 -stream"},
        {"rsa-enc", "-rc2-40-cbc -keyid"},
        {"rsa-enc", "-aes128 -keyopt rsa_padding_mode:oaep -keyopt rsa_oaep_md:sha384"},
        {"ec256", "-aes256 -keyopt ecdh_kdf_md:sha256"},
    };
    for (const auto& [recipient, options] : cases) {
        const std::string der = opensslEncrypt(recipient, options);
        EXPECT_EQ(decrypt(der, recipient, recipient), kOpened) << options;
        EXPECT_EQ(decrypt(der, nullptr, recipient), kOpened) << options;
    }
}

TEST(Envelope, LeavesOutARecipientThatCannotReceiveButNeverAll) {
    const rig::TempDir dir;
    // An Ed25519 key can sign, but can neither decrypt a content key nor agree on one.
    openssl("req -x509 -newkey ed25519 -noenc -subj /CN=signing -keyout " + dir / "key" +
            " -outform DER -out " + dir / "cert");
    const HandlePtr signingOnly = decode(kHandleCertificate, rig::readFile(dir / "cert"));
    // The unusable certificate stands between usable ones, so the recipients after it prove that
    // it is skipped and does not end the loop.
    const auto [result, der] = encrypt({certificate("leaf").get(), signingOnly.get(),
                                        certificate("rsa-enc").get(), certificate("ec256").get()},
                                       kCipherAes128);
    ASSERT_EQ(result, kOk);
    for (const char* name : {"leaf", "rsa-enc", "ec256"})
        EXPECT_EQ(decrypt(der, name, name), kOpened) << name;
    // The key has to find its own entry behind those of two other recipients.
    EXPECT_EQ(decrypt(der, nullptr, "ec256"), kOpened);

    // With nobody left to receive, the call fails and does not make an envelope that no one could
    // open.
    EXPECT_EQ(encrypt({signingOnly.get()}, kCipherAes128), Outcome(kNotCertificate, ""));
    EXPECT_EQ(encrypt({}, kCipherAes128), Outcome(kNotCertificate, ""));
}

TEST(Envelope, ReportsAFailedFinishingStep) {
    // OAEP with SHA-512 does not fit a key of 1024 bits.
    const rig::TempDir dir;
    // OAEP needs two digests and two bytes: 2 * 64 + 2 = 130, while a key of 1024 bits gives 128.
    openssl("req -x509 -newkey rsa:1024 -noenc -subj /CN=small -keyout " + dir / "key" +
            " -outform DER -out " + dir / "cert");
    const HandlePtr small = decode(kHandleCertificate, rig::readFile(dir / "cert"));
    // This recipient is of a usable kind, so it is not left out: its failure fails the whole call,
    // though the first recipient was fine.
    EXPECT_EQ(encrypt({certificate("rsa-enc").get(), small.get()}, kCipherAes256, 0x46),
              Outcome(kCallFailed, ""));
}

TEST(Envelope, ChecksItsArgumentsAndTheCallersBuffer) {
    const HandlePtr cert = certificate("rsa-enc");
    const QXXCryptHandle* recipient = cert.get();
    for (const int cipherId : {3, 8, 0x108}) EXPECT_EQ(encrypt({recipient}, cipherId).first, kBadArgument);
    // A null recipient is an error and is not skipped, even beside a valid one.
    EXPECT_EQ(encrypt({recipient, nullptr}, 0).first, kBadArgument);
    EXPECT_EQ(encrypt({privateKey("rsa").get()}, 0).first, kWrongHandleType);

    // The envelope of empty content also gives the exact size for the buffer below, as the same
    // recipient and cipher give the same length again.
    const std::string empty = encrypt({recipient}, kCipherAes128, 0, "").second;
    EXPECT_EQ(decrypt(empty, "rsa-enc", "rsa-enc"), Outcome(kOk, ""));
    Bytes buffer(empty.size());
    // One byte short: the call fails but stores the needed length in `out`, so the same blob then
    // fits exactly in the second call.
    QXXCryptBlob out{lengthOf(buffer) - 1, buffer.data()};
    EXPECT_EQ(QXXCrypt_EnvelopeEncrypt(&recipient, 1, nullptr, 0, kCipherAes128, 0, &out), kBufferTooSmall);
    EXPECT_EQ(out.length, lengthOf(buffer));
    EXPECT_EQ(QXXCrypt_EnvelopeEncrypt(&recipient, 1, nullptr, 0, kCipherAes128, 0, &out), kOk);
}

TEST(Decrypt, TellsWhyAnEnvelopeDoesNotOpen) {
    std::string der = opensslEncrypt("rsa-enc");
    // One missing byte already breaks the outer DER length.
    EXPECT_EQ(decrypt(der.substr(0, der.size() - 1), nullptr, "rsa-enc").first, kNotPkcs7);
    // First a certificate and key that do not belong together, then a matching pair that is not a
    // recipient, then a message that is signed and not enveloped.
    EXPECT_EQ(decrypt(der, "rsa-enc", "rsa").first, kKeyMismatch);
    EXPECT_EQ(decrypt(der, "rsa", "rsa").first, kDecryptionFailed);
    EXPECT_EQ(decrypt(derOf(sign("rsa", 0, 0)), "rsa", "rsa").first, kDecryptionFailed);

    const HandlePtr emptied = decode(kHandlePkcs7, der);
    // The field is set to null as its string is freed, so that the handle does not free it a
    // second time.
    ASN1_OCTET_STRING_free(std::exchange(messageOf(emptied)->d.enveloped->enc_data->enc_data, nullptr));
    EXPECT_EQ(decrypt(derOf(emptied), "rsa-enc", "rsa-enc").first, kNotCertificate);

    // In CBC mode a changed bit in one cipher block changes the same bit of the next plain block.
    // The 17th byte from the end closes the block before the last one of 16 bytes.
    der[der.size() - 17] ^= 0x40;  // Changes the last byte of the padding.
    EXPECT_EQ(decrypt(der, "rsa-enc", "rsa-enc"), Outcome(kDecryptionFailed, ""));
}

// RC4 has no padding that could give a made-up content key away.
TEST(Decrypt, NeverHidesAFailedPrivateKeyOperation) {
    const HandlePtr envelope =
        decode(kHandlePkcs7, encrypt({certificate("rsa-enc").get()}, kCipherRc4).second);
    ASN1_STRING* key = sk_PKCS7_RECIP_INFO_value(messageOf(envelope)->d.enveloped->recipientinfo, 0)->enc_key;
    // Read as a number, bytes of 0xFF are larger than any modulus of that length, so the RSA
    // operation itself fails and not just the check of the padding. A stream cipher would turn a
    // wrong key into garbage without an error.
    std::fill_n(key->data, key->length, 0xFF);
    EXPECT_EQ(decrypt(derOf(envelope), "rsa-enc", "rsa-enc"), Outcome(kDecryptionFailed, ""));
    EXPECT_EQ(decrypt(derOf(envelope), nullptr, "rsa-enc"), Outcome(kDecryptionFailed, ""));
}

TEST(SignedEnvelope, IsAlwaysAttachedAndCarriesTheSigner) {
    OwnedBlob der;
    // The cipher shares this argument with the signing flags. The two flags that ask for a
    // detached signature and no certificates must have no effect here.
    const int flags = kSignDetached | kSignNoCertificates | static_cast<int>(kCipherAes256);
    ASSERT_EQ(QXXCrypt_SignAndEnvelope(certificate("ec256").get(), privateKey("ec256").get(),
                                       certificate("rsa-enc").get(), nullptr, kContent.data(),
                                       lengthOf(kContent), flags, 4, &der),
              kOk);
    EXPECT_TRUE(holdsHex(der.text(), "60864801650304012A"));
    // No content is passed separately, so this passes only if the message carries both the content
    // and the signer's certificate.
    EXPECT_EQ(opensslVerify(opensslDecrypt(der.text(), "rsa-enc")), kContent);
}

TEST(SignedEnvelope, GivesOnlyContentThatVerifies) {
    HandlePtr signer;
    // Puts `inner` into an envelope made by openssl and opens it. The signer must be set exactly
    // on success, and is kept outside for a closer look.
    const auto open = [&](const std::string& inner, int flags) {
        const std::string der = cms("-encrypt -aes128 -outform DER -recip " + pki("rsa-enc.pem"), inner);
        OwnedBlob content;
        const int result =
            QXXCrypt_DecryptAndVerify(storeOf({"ca"}).get(), nullptr, privateKey("rsa-enc").get(), der.data(),
                                      lengthOf(der), 0, flags, &content, outPtr(signer));
        EXPECT_EQ(signer != nullptr, result == kOk);
        return Outcome{result, content.text()};
    };
    ASSERT_EQ(open(opensslSign("rsa"), kVerifyChain), kOpened);
    EXPECT_EQ(derOf(signer), certificatesNamed({"rsa"}));
    // The store holds just "ca", so the chain of this signer cannot be completed and the decrypted
    // content is withheld.
    EXPECT_EQ(open(opensslSign("leaf"), kVerifyChain), Outcome(kIssuerNotFound, ""));
    EXPECT_EQ(open("not signed", 0), Outcome(kNotPkcs7, ""));

    // A signature of nothing, into which someone has put content.
    const HandlePtr forged = sign("rsa", 0, 0, nullptr, "");
    ASN1_STRING_set(messageOf(forged)->d.sign->contents->d.data, "forged", -1);
    // The signature does match empty content. Asking for detached must not let the content inside
    // the message pass unchecked.
    EXPECT_EQ(open(derOf(forged), kSignDetached), Outcome(kSignatureInvalid, ""));
}

}  // namespace
}  // namespace vela::test
