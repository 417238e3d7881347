/*
 * Gives the container tests their messages, made either through the library or by the openssl
 * tool, and ways to look inside them. The tool is run through `cms`, which passes data in files of
 * a temporary directory; the four functions that sign, encrypt, verify and decrypt just build its
 * arguments. Test certificates and keys are found by name.
 */
#include "toolkit/containers/messages.h"

#include "rig/files.h"
#include "toolkit/containers/pkcs7.h"
#include "toolkit/containers/signed_data.h"
#include "toolkit/core/der.h"
#include "toolkit/x509/store.h"

namespace vela::test {
namespace {

// For DES and RC4.
constexpr char kProviders[] = " -provider default -provider legacy";

}  // namespace

// The certificate and key handles are temporaries that last until the call returns. An empty
// `store` is passed on as null.
HandlePtr sign(std::string_view signer, int flags, int hashFlags, const HandlePtr& store,
               std::string_view content) {
    HandlePtr signature;
    require(QXXCrypt_Sign(certificate(signer).get(), privateKey(signer).get(), store.get(), content.data(),
                          lengthOf(content), flags, hashFlags, outPtr(signature)));
    return signature;
}

// The PEM texts are joined into one, in the order of `names`.
HandlePtr storeOf(std::initializer_list<std::string_view> names, const std::string& crls) {
    std::string certs;
    for (const std::string_view name : names) certs += rig::readFile(pki(name) + ".pem");
    HandlePtr store;
    require(QXXCrypt_CreateStoreFromText(outPtr(store), certs.c_str(), crls.c_str()));
    return store;
}

// The handle keeps ownership, and the cast checks nothing: pass only a handle that holds PKCS#7.
PKCS7* messageOf(const HandlePtr& handle) {
    return static_cast<PKCS7*>(handle->object);
}

// Null when the message has no signers.
PKCS7_SIGNER_INFO* firstSigner(const HandlePtr& handle) {
    return sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(messageOf(handle)), 0);
}

// Joins the DER in the order of the message, so the result can be compared with that of
// `certificatesNamed`. A missing list has a count of -1 and gives an empty text.
std::string certificatesIn(const HandlePtr& handle) {
    const STACK_OF(X509)* certs = carriedCertificates(messageOf(handle));
    std::string all;
    for (int i = 0; i < sk_X509_num(certs); ++i) {
        Bytes der;
        require(encodeDer(sk_X509_value(certs, i), i2d_X509, der));
        all += textOf(der);
    }
    return all;
}

std::string certificatesNamed(std::initializer_list<std::string_view> names) {
    std::string all;
    for (const std::string_view name : names) all += rig::readFile(pki(name) + ".der");
    return all;
}

// Empty `detached` means that there is none, so detached content that is empty cannot be checked
// this way. The -binary option keeps line ends from being changed. The output is read before the
// directory goes away.
std::string cms(const std::string& arguments, std::string_view input, std::string_view detached) {
    const rig::TempDir dir;
    rig::writeFile(dir / "in", input);
    if (!detached.empty()) rig::writeFile(dir / "content", detached);
    openssl("cms " + arguments + kProviders + " -binary -in " + dir / "in" + " -out " + dir / "out" +
            (detached.empty() ? "" : " -content " + dir / "content"));
    return rig::readFile(dir / "out");
}

std::string opensslSign(std::string_view signer, const std::string& options) {
    return cms("-sign -outform DER -signer " + pki(signer) + ".pem -inkey " + pki(signer) + ".key " + options,
               kContent);
}

std::string opensslEncrypt(std::string_view recipient, const std::string& options) {
    return cms("-encrypt -outform DER -recip " + pki(recipient) + ".pem " + options, kContent);
}

// Accepts signers whose chain ends at the test CA.
std::string opensslVerify(std::string_view der, std::string_view detached) {
    return cms("-verify -inform DER -CAfile " + pki("ca.pem"), der, detached);
}

// With -debug_decrypt a content key that cannot be decrypted is an error. Without it openssl would
// go on with a random key.
std::string opensslDecrypt(std::string_view der, std::string_view recipient) {
    return cms("-decrypt -inform DER -debug_decrypt -recip " + pki(recipient) + ".pem -inkey " +
                   pki(recipient) + ".key",
               der);
}

// Looks for the bytes at any position without parsing, so `hex` should be long enough not to turn
// up by chance.
bool holdsHex(std::string_view der, std::string_view hex) {
    return der.find(fromHex(hex)) != der.npos;
}

}  // namespace vela::test
