// Signed data and envelopes, as PKCS#7 and as CMS.
#include "fuzz/pki.h"
#include "fuzz/results.h"
#include "toolkit/containers/cert_bag.h"
#include "toolkit/containers/envelope.h"
#include "toolkit/containers/pkcs7_envelope.h"
#include "toolkit/containers/pkcs7_readers.h"
#include "toolkit/containers/pkcs7_streams.h"
#include "toolkit/containers/pkcs7_verification.h"
#include "toolkit/containers/signed_data.h"
#include "toolkit/containers/signed_envelope.h"
#include "toolkit/core/hash_id.h"
#include "toolkit/core/memory_stream.h"
#include "toolkit/keys/cipher_key.h"
#include "toolkit/keys/sign_flags.h"

namespace vela::fuzz {
namespace {

/// All that has ever been signed.
constexpr std::string_view kSigned = "Content-Type: text/plain\r\n\r\nI agree.";
// A text for which no signature exists, so a verification that accepts it is a finding.
constexpr std::string_view kNeverSigned = "I do not agree.";

int verify(const HandlePtr& message, std::string_view content, int flags, int index) {
    HandlePtr info;
    HandlePtr cert;
    const int result = QXXCrypt_Verify(pki().store.get(), message.get(), content.data(), lengthOf(content),
                                       nullptr, index, flags, 0, outPtr(info), outPtr(cert));
    // Success has to give both handles; after a failure at least one of them has to be missing.
    check((result == kOk) == (info && cert));
    return result;
}

// The index may lie beyond the last signer. The getters then have to fail without handing anything
// out, which `textFrom`, `blobFrom` and `handleFrom` check.
void readSigner(const HandlePtr& message, int index) {
    textFrom(QXXCrypt_SignatureGetAlgorithm, message.get(), 0, index);
    blobFrom(QXXCrypt_PKCS7GetEncryptedDigest, message.get(), index);
    handleFrom(QXXCrypt_PKCS7GetSignerCertificate, message.get(), index);
    if (const HandlePtr info = handleFrom(QXXCrypt_PKCS7GetSignerInfo, message.get(), index))
        handleFrom(QXXCrypt_ComposeSignature, pki().rsa.hCert.get(), info.get(), 0);

    const std::string content = blobFrom(QXXCrypt_PKCS7GetContent, message.get());
    // No content is passed, so what is verified is the content inside the message. If the
    // signature holds, that has to be the one text the seeds sign. Empty content is let through,
    // because a detached signature carries none.
    if (verify(message, {}, kVerifyChain, index) == kOk) check(content.empty() || content == kSigned);
    // The right text may or may not verify, depending on the mutation, so just the handles are
    // checked, within `verify`.
    verify(message, kSigned, kSignDetached | kVerifyWithCrls, index);
    check(verify(message, kNeverSigned, kSignDetached | kVerifyChain, index) != kOk);
}

void readMessage(const HandlePtr& message) {
    // Stays 0 if the count cannot be read. Signer 0 is tried even then, which covers a message
    // without signers.
    int count = 0;
    QXXCrypt_PKCS7GetSignerInfoCount(message.get(), &count);
    readSigner(message, 0);
    // With three signers, 0 and 2 are read. The middle ones are left out, so a message with
    // thousands of signers costs no more than one with two.
    if (count > 1) readSigner(message, count - 1);
    handleFrom(QXXCrypt_PKCS7GetUserCertificate, message.get());
    handleFrom(QXXCrypt_PKCS7GetCertChain, message.get());
    handleFrom(QXXCrypt_PKCS7GetCertificate, message.get(), 1);

    auto* pkcs7 = static_cast<PKCS7*>(message->object);
    const Holder& recipient = pki().rsa;
    qxxCrypt_PKCS7Decrypt(pkcs7, recipient.hKey.get(), recipient.cert.get(), memoryWriter().get(),
                          PKCS7_TEXT);
    // PKCS7_type_is_enveloped is true for enveloped data alone; the signed and enveloped type
    // still goes to the decoder here.
    if (!PKCS7_type_is_enveloped(pkcs7))
        qxxCrypt_PKCS7DataDecode(pkcs7, recipient.hKey.get(), nullptr, recipient.cert.get());
    // This changes the message, so it follows the readers, which should see the message as it was
    // decoded. The encoding after it then covers the changed one.
    QXXCrypt_PKCS7AddSignerCertificate(message.get(), recipient.hCert.get());
    asText(message);
}

void openEnvelope(std::string_view der) {
    // The result is not compared with anything: anyone can encrypt any text for a public key, so a
    // plain envelope proves nothing about its content.
    blobFrom(QXXCrypt_Decrypt, nullptr, pki().ec.hKey.get(), der.data(), lengthOf(der), 0);
    OwnedBlob content;
    const int result =
        QXXCrypt_DecryptAndVerify(pki().store.get(), pki().rsa.hCert.get(), pki().rsa.hKey.get(), der.data(),
                                  lengthOf(der), 0, kVerifyChain, &content, nullptr);
    // Here a signature vouches for the content. Success has to give exactly the signed text, and
    // failure has to give no bytes at all, so that unverified plaintext never reaches the caller.
    check(content.text() == (result == kOk ? kSigned : ""));
}

std::string signedBy(const Holder& signer, int flags, int hashFlags) {
    return test::derOf(handleFrom(QXXCrypt_Sign, signer.hCert.get(), signer.hKey.get(), pki().store.get(),
                                  kSigned.data(), lengthOf(kSigned), flags, hashFlags));
}

std::string envelopeFor(const Holder& recipient, int cipher, int digestFlags) {
    // The function takes an array of recipients, and the address of this local serves as an array
    // of one.
    const QXXCryptHandle* hCert = recipient.hCert.get();
    return blobFrom(QXXCrypt_EnvelopeEncrypt, &hCert, 1, kSigned.data(), lengthOf(kSigned), cipher,
                    digestFlags);
}

}  // namespace

Corpus prepare() {
    const Holder& rsa = pki().rsa;
    const CertListPtr recipients{sk_X509_new_null()};
    // sk_X509_push stores the pointer without raising the reference count, so the list is given a
    // reference of its own, and `rsa.cert` keeps its one.
    sk_X509_push(recipients.get(), shareCert(rsa.cert.get()).release());
    const Signer signer{rsa.cert.get(), rsa.hKey.get(), nullptr};
    const Pkcs7Ptr signedAndEnveloped =
        qxxCrypt_PKCS7SignAndEnvelope(signer, recipients.get(), EVP_des_cbc(), bytesOf(kSigned), 0, 0);
    // The seeds vary the hash, the padding, signed attributes, attached or detached content, and
    // RSA or EC keys, since each takes its own way through the readers.
    return {{
        signedBy(rsa, 0, kHashSha1),
        signedBy(rsa, kSignAttributes | kSignAddChain, kHashSha256),
        signedBy(rsa, kSignAttributes | kSignDetached, kHashSha256 | kPaddingPss),
        signedBy(pki().ec, kSignDetached, kHashSha384),
        envelopeFor(rsa, kCipherTripleDes, 0),
        envelopeFor(rsa, kCipherAes128, kHashSha256 | kPaddingOaep),
        envelopeFor(pki().ec, kCipherAes256, kHashSha256),
        blobFrom(QXXCrypt_SignAndEnvelope, rsa.hCert.get(), rsa.hKey.get(), rsa.hCert.get(), nullptr,
                 kSigned.data(), lengthOf(kSigned), kCipherRc4, kHashSha256),
        encoded(signedAndEnveloped.get(), i2d_PKCS7),
    }};
}

void exercise(std::string_view input) {
    if (const HandlePtr message = decoded(kHandlePkcs7, input)) readMessage(message);
    // Runs even when the input did not decode as PKCS#7: an envelope for an EC key needs the key
    // agreement recipients of CMS, which PKCS#7 does not have.
    openEnvelope(input);
}

}  // namespace vela::fuzz
