/*
 * Encodes and decodes the toolkit's object types and compares the results with files written by
 * the openssl command line. The usual path is to let openssl make an object, decode it into a
 * handle, encode the handle again and expect the same bytes or text. Private keys get the most
 * attention, because they come in several forms and can be protected by a password. The rest
 * covers types with rules of their own, such as PKCS#12, signer infos and OCSP messages, and the
 * checks on arguments.
 */
#include "toolkit/text/object_codec.h"

#include <gtest/gtest.h>

#include "rig/files.h"
#include "rig/host.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/helpers.h"
#include "toolkit/x509/ocsp_message.h"
#include "toolkit/x509/request.h"

namespace vela {
namespace {

using test::pki;

// Passed by address as the extra argument, it asks for BEGIN and END lines around the base64.
constexpr int kArmour = 1;

// What extra points to depends on the type: an int that chooses the armour, or for a private key
// the password as a string. Null gives bare base64.
std::string encodedText(const HandlePtr& handle, const void* extra) {
    OwnedBlob text;
    EXPECT_EQ(QXXCrypt_EncodeObject(handle.get(), handle->type, &text, kEncodeText, extra), kOk);
    return std::string{text.text()};
}

int decodeResult(int type, std::string_view data, int flags, const char* password = nullptr) {
    HandlePtr handle;
    const int result =
        QXXCrypt_DecodeObject(outPtr(handle), type, data.data(), lengthOf(data), flags, password);
    // A handle has to appear exactly when decoding succeeds, so a failed call leaves nothing to
    // free.
    EXPECT_EQ(handle != nullptr, result == kOk);
    return result;
}

class ObjectCodec : public testing::Test {
protected:
    /// The file that an `openssl` command line writes, when its path is appended.
    std::string make(const std::string& arguments) {
        // The slash binds tighter than the plus, so the path is complete before it is appended.
        // The file is overwritten by the next call, which is why its content is returned and not
        // its path.
        test::openssl(arguments + " " + dir_ / "out");
        return rig::readFile(dir_ / "out");
    }

    // Builds the expected text with openssl's own line breaks. An empty label gives the lines
    // alone, which is the form written without armour.
    std::string pem(const std::string& label, const std::string& der) {
        rig::writeFile(dir_ / "der", der);
        const std::string lines = test::openssl("base64 -in " + dir_ / "der");
        return label.empty() ? lines
                             : "-----BEGIN " + label + "-----\n" + lines + "-----END " + label + "-----\n";
    }

    rig::TempDir dir_;
};

TEST_F(ObjectCodec, ReadsAndWritesWhatOpenSslMakes) {
    const std::string key = pki("rsa.key");
    const struct {
        int type;
        std::string label, command;
        // The code for readable input that is not of this type. It differs from type to type, but
        // the three key types share kUnusableKey.
        int notOfType;
    } cases[] = {
        {kHandleCertificate, "CERTIFICATE", "x509 -in " + pki("rsa.pem"), kNotCertificate},
        {kHandleCertRequest, "CERTIFICATE REQUEST", "req -new -subj /CN=x -key " + key, kNotCertRequest},
        {kHandleCrl, "X509 CRL", "crl -in " + pki("ca.crl"), kNotCrl},
        {kHandlePkcs7, "PKCS7", "crl2pkcs7 -in " + pki("ca.crl"), kNotPkcs7},
        {kHandlePublicKey, "PUBLIC KEY", "pkey -pubout -in " + pki("ec256.key"), kUnusableKey},
        {kHandleEncryptedPkcs8, "ENCRYPTED PRIVATE KEY", "pkcs8 -topk8 -passout pass:x -in " + key,
         kUnusableKey},
        {kHandlePkcs8, "PRIVATE KEY", "pkcs8 -topk8 -nocrypt -in " + key, kUnusableKey},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.label);
        const std::string der = make(test.command + " -outform DER -out");
        const HandlePtr handle = test::decode(test.type, der);
        // The same handle is written with armour and without, and the armoured text is then read
        // back to the original DER.
        EXPECT_EQ(encodedText(handle, &kArmour), pem(test.label, der));
        EXPECT_EQ(encodedText(handle, nullptr), pem("", der));
        EXPECT_EQ(test::derOf(test::decode(test.type, encodedText(handle, &kArmour), kDecodeText)), der);
        // Three kinds of bad input: DER that lacks its last byte, good base64 for "ABC", and three
        // characters, which are no whole group of four. Only the last is blamed on the base64.
        EXPECT_EQ(decodeResult(test.type, der.substr(0, der.size() - 1), 0), test.notOfType);
        EXPECT_EQ(decodeResult(test.type, "QUJD", kDecodeText), test.notOfType);
        EXPECT_EQ(decodeResult(test.type, "QUJ", kDecodeText), kBadBase64);
        // A request can have either of two labels, so its armour argument also chooses which one
        // is written.
        if (test.type == kHandleCertRequest) {
            EXPECT_EQ(encodedText(handle, &kArmourNewRequest), pem("NEW CERTIFICATE REQUEST", der));
        }
    }
}

TEST_F(ObjectCodec, Pkcs12IsAlwaysDerAndSignerInfoNeverArmoured) {
    const std::string signer = " -inkey " + pki("rsa.key");
    const std::string store = make("pkcs12 -export -passout pass:x -in " + pki("rsa.pem") + signer + " -out");
    // The text flags are set both ways and have no effect: the DER goes in and the same DER comes
    // out.
    EXPECT_EQ(encodedText(test::decode(kHandlePkcs12, store, kDecodeText), &kArmour), store);
    EXPECT_EQ(decodeResult(kHandlePkcs12, "garbage", 0), kNotPkcs12);

    const HandlePtr message = test::decode(
        kHandlePkcs7,
        make("smime -sign -outform DER -in /dev/null -signer " + pki("rsa.pem") + signer + " -out"));
    Bytes info;
    // The signer infos belong to the message, so its handle has to stay alive until the first one
    // is encoded.
    auto* infos = PKCS7_get_signer_info(static_cast<PKCS7*>(message->object));
    ASSERT_EQ(encodeDer(sk_PKCS7_SIGNER_INFO_value(infos, 0), i2d_PKCS7_SIGNER_INFO, info), kOk);
    const std::string text = pem("", std::string{textOf(info)});
    // Armour is asked for here too, but the text comes back as bare base64.
    EXPECT_EQ(encodedText(test::decode(kHandleSignerInfo, text, kDecodeText), &kArmour), text);
    EXPECT_EQ(decodeResult(kHandleSignerInfo, "garbage", 0), kMalformedData);
}

TEST_F(ObjectCodec, OcspMessagesGoThroughTheirTablesAndAreToldFromTypesOfTheSameTag) {
    const std::string request =
        make("ocsp -issuer " + pki("ca.pem") + " -cert " + pki("rsa.pem") + " -reqout");
    // A complete OCSP response without a body: a sequence holding the enumerated status 6,
    // unauthorized.
    const std::string unauthorised = test::fromHex("30030A0106");
    const std::pair<const QXXCryptASN1Method*, std::string> cases[] = {
        {qxxCrypt_ASN1_OCSPRequestMethod(), pem("OCSP REQUEST", request)},
        {qxxCrypt_ASN1_OCSPResponseMethod(), pem("OCSP RESPONSE", unauthorised)},
    };
    for (const auto& [method, text] : cases) {
        HandlePtr handle;
        // Bad input goes first, into the handle that the next call fills, so the failure must not
        // get in the way of the success after it.
        EXPECT_EQ(method->decode(outPtr(handle), "garbage", 7, 0, nullptr), kMalformedData);
        ASSERT_EQ(method->decode(outPtr(handle), text.data(), lengthOf(text), kDecodeText, nullptr), kOk);
        EXPECT_EQ(encodedText(handle, &kArmour), text);
    }
    const HandlePtr store = test::decode(
        kHandlePkcs12, make("pkcs12 -export -nokeys -passout pass:x -in " + pki("ca.pem") + " -out"));
    OCSP_RESPONSE* response = nullptr;
    // A PKCS#12 store is asked for as an OCSP response. It is refused by its handle type, before
    // the object could be used as something it is not.
    EXPECT_EQ(unwrap(store.get(), "hResponse", response), kWrongHandleType);
}

TEST_F(ObjectCodec, KeysComeInTheirTraditionalForms) {
    const std::string rsa = " -in " + pki("rsa.key");
    const std::string traditional = make("rsa -traditional -outform DER" + rsa + " -out");
    // Encoding an RSA private key gives the traditional RSAPrivateKey, not the PKCS#8 wrapping.
    EXPECT_EQ(test::derOf(test::privateKey("rsa")), traditional);
    const HandlePtr key = test::decode(kHandlePrivateKey, pem("RSA PRIVATE KEY", traditional), kDecodeText);
    EXPECT_EQ(encodedText(key, nullptr), pem("", traditional));
    EXPECT_EQ(decodeResult(kHandlePrivateKey, make("ec -in " + pki("ec384.key") + " -out"), kDecodeText),
              kOk);
    EXPECT_EQ(decodeResult(kHandlePrivateKey, "garbage", 0), kUnusableKey);

    // A public key may come in as the bare RSAPublicKey, but it goes out in the general form that
    // names the algorithm.
    const HandlePtr bare =
        test::decode(kHandlePublicKey, make("rsa -RSAPublicKey_out" + rsa + " -out"), kDecodeText);
    EXPECT_EQ(test::derOf(bare), make("pkey -pubout -outform DER" + rsa + " -out"));
}

TEST_F(ObjectCodec, APasswordProtectsAPrivateKeyInItsTraditionalForm) {
    for (const char* name : {"rsa", "ec256"}) {
        SCOPED_TRACE(name);
        const HandlePtr key = test::privateKey(name);
        const std::string traditional = test::openssl("pkey -traditional -in " + pki(name) + ".key");
        // An empty password differs from null when writing: it gives a PEM file in the clear,
        // where null gives base64 without armour. For reading a clear file the two are equivalent.
        const std::string clear = encodedText(key, "");
        EXPECT_EQ(clear, traditional);
        EXPECT_EQ(decodeResult(kHandlePrivateKey, clear, kDecodeText), kOk);
        EXPECT_EQ(decodeResult(kHandlePrivateKey, clear, kDecodeText, ""), kOk);

        const std::string locked = encodedText(key, "secret");
        const std::string header = "Proc-Type: 4,ENCRYPTED\nDEK-Info: DES-EDE3-CBC,";
        // The comparison stops at the comma after the cipher name, because the initialisation
        // vector that follows is random. The expected BEGIN line is taken from openssl's
        // unencrypted file.
        EXPECT_EQ(locked.substr(0, locked.find(',', locked.find("DEK-Info")) + 1),
                  traditional.substr(0, traditional.find('\n') + 1) + header);
        rig::writeFile(dir_ / "ours", locked);
        // This openssl call is meant to fail, so its exit status is inspected.
        EXPECT_NE(rig::run("openssl pkey -passin pass:wrong -in " + dir_ / "ours").status, 0);
        EXPECT_EQ(test::openssl("pkey -traditional -passin pass:secret -in " + dir_ / "ours"), traditional);
        HandlePtr opened;
        ASSERT_EQ(QXXCrypt_DecodeObject(outPtr(opened), kHandlePrivateKey, locked.data(), lengthOf(locked),
                                        kDecodeText, "secret"),
                  kOk);
        EXPECT_EQ(test::derOf(opened), test::derOf(key));
        EXPECT_EQ(decodeResult(kHandlePrivateKey, locked, kDecodeText, "wrong"), kWrongPassword);
    }

    // The two ways to encrypt a PEM key: the PKCS#8 form, and the traditional form with its header
    // lines. A wrong password must be recognised in both.
    for (const std::string form : {"pkey -aes128", "rsa -traditional -des3"}) {
        const std::string theirs = make(form + " -passout pass:secret -in " + pki("rsa.key") + " -out");
        EXPECT_EQ(decodeResult(kHandlePrivateKey, theirs, kDecodeText, "secret"), kOk);
        EXPECT_EQ(decodeResult(kHandlePrivateKey, theirs, kDecodeText, "wrong"), kWrongPassword);
    }
    // Data that is no key at all is not blamed on the password.
    EXPECT_EQ(decodeResult(kHandlePrivateKey, "garbage", kDecodeText, "secret"), kUnusableKey);
}

TEST_F(ObjectCodec, ReadsBackEveryPrivateKeyThatItWrites) {
    // DSA keys are generated from a parameter file, so that file has to be written before the
    // table below is used.
    const std::string dsaParameters = dir_ / "dsa.parameters";
    test::openssl("dsaparam -out " + dsaParameters + " 1024");
    const std::pair<const char*, std::string> keys[] = {
        {"RSA", "pkey -in " + pki("rsa.key")},
        {"RSA-PSS", "genpkey -algorithm RSA-PSS -pkeyopt rsa_keygen_bits:1024"},
        {"DSA", "genpkey -paramfile " + dsaParameters},
        {"EC", "pkey -in " + pki("ec256.key")},
        {"Ed25519", "genpkey -algorithm ED25519"},
        {"X25519", "genpkey -algorithm X25519"},
    };
    const struct {
        const char* form;
        int flags;
        const char* password;
        std::string theirs;
    } forms[] = {
        {"DER", 0, nullptr, "-inform DER"},
        {"PEM", kEncodeText, "", ""},
        {"encrypted PEM", kEncodeText, "secret", "-passin pass:secret"},
    };
    for (const auto& [type, command] : keys) {
        const std::string original = make(command + " -out");
        rig::writeFile(dir_ / "original", original);
        // Each comparison goes through this same openssl command, so keys in different input forms
        // end up in one form and their bytes can be compared.
        const std::string reference = test::openssl("pkey -outform DER -in " + dir_ / "original");
        const HandlePtr key = test::decode(kHandlePrivateKey, reference);
        for (const auto& [form, flags, password, theirs] : forms) {
            SCOPED_TRACE(std::string{type} + " as " + form);
            OwnedBlob written;
            // The result is checked twice: openssl must read it as the reference key, and the
            // toolkit must read it back with the same password.
            ASSERT_EQ(QXXCrypt_EncodeObject(key.get(), kHandlePrivateKey, &written, flags, password), kOk);
            rig::writeFile(dir_ / "ours", written.text());
            EXPECT_EQ(test::openssl("pkey -outform DER " + theirs + " -in " + dir_ / "ours"), reference);

            const int decodeFlags = flags & kEncodeText ? kDecodeText : 0;
            HandlePtr read;
            EXPECT_EQ(QXXCrypt_DecodeObject(outPtr(read), kHandlePrivateKey, written.data, written.length,
                                            decodeFlags, password),
                      kOk);
            // The check above does not stop the test, so a failed read would leave a null handle
            // here.
            if (read) {
                EXPECT_EQ(test::derOf(read), test::derOf(key));
            }
            // True for the clear PEM form alone, whose password is the empty string; it has to
            // open with no password at all as well.
            if (password && !*password) {
                EXPECT_EQ(decodeResult(kHandlePrivateKey, written.text(), decodeFlags), kOk);
            }
        }
    }
}

TEST_F(ObjectCodec, EncodesAChangedCertificateFromItsFields) {
    const HandlePtr cert = test::certificate("rsa");
    // Changes the serial number in place, behind the encoding that OpenSSL keeps from when the
    // certificate was decoded. Writing that kept encoding would still show the old number.
    ASN1_INTEGER_set(X509_get_serialNumber(static_cast<X509*>(cert->object)), 0x4242);
    rig::writeFile(dir_ / "cert", test::derOf(cert));
    EXPECT_EQ(test::openssl("x509 -noout -serial -inform DER -in " + dir_ / "cert"), "serial=4242\n");
}

TEST_F(ObjectCodec, ChecksItsArguments) {
    for (const int type : {0, 8, 9, 10, 14}) EXPECT_EQ(decodeResult(type, "data", 0), kBadArgument);

    const HandlePtr cert = test::certificate("rsa");
    // One byte too small. The failed call leaves the needed length in the blob, so a caller can
    // allocate and try again.
    Bytes buffer(test::derOf(cert).size() - 1);
    QXXCryptBlob out{lengthOf(buffer), buffer.data()};
    EXPECT_EQ(QXXCrypt_EncodeObject(nullptr, kHandleCertificate, &out, 0, nullptr), kBadArgument);
    // The type passed must agree with the handle's own.
    EXPECT_EQ(QXXCrypt_EncodeObject(cert.get(), kHandleCrl, &out, 0, nullptr), kWrongHandleType);
    EXPECT_EQ(QXXCrypt_EncodeObject(cert.get(), kHandleCertificate, nullptr, 0, nullptr), kBadArgument);
    EXPECT_EQ(QXXCrypt_EncodeObject(cert.get(), kHandleCertificate, &out, 0, nullptr), kBufferTooSmall);
    EXPECT_EQ(out.length, lengthOf(buffer) + 1);

    HandlePtr hash;
    // Here the two types do agree, but a running hash has no encoding, so the code is that of a
    // wrong handle type all the same.
    ASSERT_EQ(qxxCryptCreateHandle(outPtr(hash), kHandleHash, EVP_MD_CTX_new(), nullptr, nullptr), kOk);
    EXPECT_EQ(QXXCrypt_EncodeObject(hash.get(), kHandleHash, &out, 0, nullptr), kWrongHandleType);
}

}  // namespace
}  // namespace vela
