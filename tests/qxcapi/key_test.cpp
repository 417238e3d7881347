/*
 * Checks how keys are decoded, encoded, stored in containers and taken from certificates. Round
 * trips must reproduce openssl's bytes, and damaged keys are built by rewriting single members of
 * a good one. The container tests share one container name, which the fixture deletes before and
 * after each test while it holds the turn taken by its base class. Records built by hand are
 * wrapped in handles to reach states that decoding alone does not produce.
 */
#include "qxcapi/key.h"

#include <map>

#include "qxcapi/certificate.h"
#include "qxcapi/certificate_key.h"
#include "qxcapi/der.h"
#include "qxcapi/failure.h"
#include "qxcapi/helpers.h"
#include "qxcapi/object_codec.h"
#include "qxcapi/provider.h"

namespace vela::test {
namespace {

constexpr wchar_t kContainer[] = L"VELA test";
// Decoding a private key leaves its import under this name, and one test opens the container
// directly to prove it.
constexpr wchar_t kPrivateKeyContainer[] = L"privatekey.rsa.qxcapi.corvid.pellworth";

class Key : public ContainerTest {
protected:
    // Deleting here as well clears what an interrupted run may have left.
    Key() { deleteContainer(); }
    ~Key() override { deleteContainer(); }

    static void deleteContainer() {
        HCRYPTPROV none = 0;
        // The result is ignored, as the container often does not exist. With CRYPT_DELETEKEYSET no
        // context comes back that would need releasing.
        CryptAcquireContextW(&none, kContainer, MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, CRYPT_DELETEKEYSET);
    }

    /// The fixture's RSAPrivateKey with some members replaced, each by a value as `openssl asn1parse` takes
    /// it.
    std::string keyWith(const std::map<int, std::string>& replacements) const {
        const std::string der = privateKeyDer("rsa");
        // The nine members are version, modulus, public exponent, private exponent, the two
        // primes, the two reduced exponents and the coefficient, numbered 0 to 8. Replacing {2,
        // "INTEGER:3"} therefore changes the public exponent.
        const auto members = decodeIntegerSequence(bytesOf(der), 9).value();
        std::string config = "asn1=SEQUENCE:key\n[key]\n";
        for (int i = 0; i < lengthOf(members); ++i) {
            const std::string kept = "INTEGER:0x" + toHex(textOf(members[i]));
            config += std::to_string(i) + "=" + (replacements.contains(i) ? replacements.at(i) : kept) + "\n";
        }
        return openssl("asn1parse -noout -out /dev/stdout -genconf " + file("key.cnf", config));
    }

    /// The public key of the fixture's certificate, once that is linked to a container.
    static int linkedKey(std::wstring provider, DWORD providerType, CapiHandlePtr& key) {
        const CapiHandlePtr cert = capiDecode(kCapiCertificate, rig::readFile(pki("rsa.der")));
        // The link structure takes pointers to writable strings, hence this copy and the provider
        // passed by value.
        std::wstring container = kContainer;
        const CRYPT_KEY_PROV_INFO link{container.data(), provider.data(), providerType, 0, 0,
                                       nullptr,          AT_SIGNATURE};
        EXPECT_TRUE(CertSetCertificateContextProperty(static_cast<PCCERT_CONTEXT>(cert->object),
                                                      CERT_KEY_PROV_INFO_PROP_ID, 0, &link));
        // The certificate handle is dropped on return, so the key has to stay usable without it.
        return QXXCAPI_GetCertPublicKey(cert.get(), outPtr(key));
    }

    static QXXCAPI_KeyRecord& recordOf(const CapiHandlePtr& key) {
        return *static_cast<QXXCAPI_KeyRecord*>(key->object);
    }
};

TEST_F(Key, ComesBackAsOpenSslWritesIt) {
    const std::string privatePem = openssl("pkey -traditional -in " + pki("rsa.key"));
    EXPECT_EQ(capiEncode(capiDecode(kCapiPrivateKey, privatePem, kDecodeText)), privateKeyDer("rsa"));
    EXPECT_EQ(capiEncode(capiDecode(kCapiPrivateKey, privateKeyDer("rsa")), kEncodeText, 1), privatePem);

    const std::string publicPem = openssl("pkey -pubout -in " + pki("rsa.key"));
    EXPECT_EQ(capiEncode(capiDecode(kCapiPublicKey, publicPem, kDecodeText)), publicKeyDer("rsa"));
}

TEST_F(Key, KeepsNumbersThatDoNotFillTheirFields) {
    // These numbers are shorter than their places in a 2048-bit key: an exponent of one byte, a
    // prime of 127 bytes instead of 128, and 0x81, whose high bit makes DER put a zero byte before
    // it. Padding must neither remain nor be lost on the way back.
    const std::string der =
        keyWith({{2, "INTEGER:3"}, {5, "INTEGER:0x" + std::string(254, '7')}, {6, "INTEGER:0x81"}});
    EXPECT_EQ(toHex(capiEncode(capiDecode(kCapiPrivateKey, der))), toHex(der));

    // 520 bits make a modulus of 65 bytes and primes of 260 bits, which do not fill whole bytes.
    const std::string odd = openssl("genrsa -traditional 520");
    EXPECT_EQ(capiEncode(capiDecode(kCapiPrivateKey, odd, kDecodeText), kEncodeText, 1), odd);
}

TEST_F(Key, RefusesNumbersThatDoNotFitOrAreNotThere) {
    // Two hex digits make a byte, and a leading 7 keeps the high bit clear, so DER adds no zero
    // byte and the count is exact.
    const auto ofBytes = [](std::size_t count) { return "INTEGER:0x" + std::string(2 * count, '7'); };
    // A 2048-bit modulus leaves 256 bytes for the private exponent and 128 for a prime or the
    // coefficient, so 257 and 129 are one too many. CryptoAPI holds the public exponent in 32
    // bits, so 5 bytes do not fit. The others are a zero modulus, a negative exponent and a member
    // that is no integer.
    const std::pair<int, std::string> cases[] = {{1, ofBytes(2049)}, {1, "INTEGER:0"},  {2, ofBytes(5)},
                                                 {3, ofBytes(257)},  {4, ofBytes(129)}, {8, ofBytes(129)},
                                                 {2, "INTEGER:-3"},  {8, "NULL"}};
    for (const auto& [index, value] : cases)
        EXPECT_EQ(decodeResult(kCapiPrivateKey, keyWith({{index, value}})), kUnusableKey) << index << value;

    // The rest of the key is there in memory, but beyond the length given, or beyond the SEQUENCE.
    std::string der = privateKeyDer("rsa");
    // Three bytes end inside the SEQUENCE's own four-byte header; the other two lengths cut the
    // members short.
    for (const std::size_t length : {std::size_t{3}, der.size() / 2, der.size() - 1})
        EXPECT_EQ(decodeResult(kCapiPrivateKey, std::string_view{der}.substr(0, length)), kUnusableKey);
    // This is the high byte of the SEQUENCE's two-byte length, so the SEQUENCE now claims 256
    // bytes less than its members take.
    --der[2];
    EXPECT_EQ(decodeResult(kCapiPrivateKey, der), kUnusableKey);

    // The fixture file is refused as it stands, although its -traditional form is accepted in the
    // first test.
    EXPECT_EQ(decodeResult(kCapiPrivateKey, rig::readFile(pki("rsa.key")), kDecodeText), kUnusableKey);
    EXPECT_EQ(decodeResult(kCapiPublicKey, publicKeyDer("ec256")), kUnusableKey);
}

TEST_F(Key, StaysInItsContainerUntilTheNextImport) {
    for (const char* name : {"rsa", "leaf"}) {
        // The handle is dropped at once, yet the key can be opened below. On the second round
        // "leaf" must have replaced "rsa".
        capiDecode(kCapiPrivateKey, privateKeyDer(name));

        KeyRecordPtr record = newKeyRecord(AT_KEYEXCHANGE);
        record->provider = qxxCAPIAcquireContext(kPrivateKeyContainer, 0, nullptr);
        ASSERT_TRUE(CryptGetUserKey(record->provider, AT_KEYEXCHANGE, &record->key));
        CapiHandlePtr stored;
        ASSERT_EQ(wrapPrivateKey(std::move(record), outPtr(stored)), kOk);
        EXPECT_EQ(capiEncode(stored), privateKeyDer(name));
    }
}

TEST_F(Key, CannotBeEncodedWhenTheProviderKeepsIt) {
    KeyRecordPtr record = newKeyRecord(AT_KEYEXCHANGE);
    record->provider = qxxCAPIAcquireContext(kContainer, 1, nullptr);
    // The upper 16 bits of the flags give the key length, 512. CRYPT_EXPORTABLE is left out, so
    // the provider will not hand over the private part, and encoding has to report that.
    ASSERT_TRUE(CryptGenKey(record->provider, AT_KEYEXCHANGE, 512 << 16, &record->key));
    CapiHandlePtr key;
    ASSERT_EQ(wrapPrivateKey(std::move(record), outPtr(key)), kOk);
    OwnedBlob der;
    EXPECT_EQ(QXXCAPI_EncodeObject(key.get(), kCapiPrivateKey, &der, 0, 0), kMalformedData);
}

TEST_F(Key, ContainersAreMadeOnlyOnRequestAndInTheNamedProvider) {
    EXPECT_EQ(qxxCAPIAcquireContext(kContainer, 0, nullptr), 0U);
    std::wstring unknown = L"Microsoft Enhanced";
    wchar_t* name = unknown.data();
    // Even with creation requested, an unknown provider name gives no context; another provider
    // must not step in.
    EXPECT_EQ(qxxCAPIAcquireContext(kContainer, 1, &name), 0U);

    Block<wchar_t> found;
    // A null name leaves the choice of provider to the function, which gives back the name in a
    // block that `found` then owns.
    qxxCAPIReleaseContext(qxxCAPIAcquireContext(kContainer, 1, outPtr(found)));
    EXPECT_STREQ(found.get(), MS_ENH_RSA_AES_PROV_W);

    std::wstring last = MS_ENHANCED_PROV_W;
    name = last.data();
    // The container made above through another provider is opened by name here. PP_NAME then shows
    // that the provider asked for is the one that answers.
    const HCRYPTPROV context = qxxCAPIAcquireContext(kContainer, 0, &name);
    char provider[100] = {};
    DWORD size = sizeof provider;
    EXPECT_TRUE(CryptGetProvParam(context, PP_NAME, reinterpret_cast<BYTE*>(provider), &size, 0));
    EXPECT_STREQ(provider, MS_ENHANCED_PROV_A);
    qxxCAPIReleaseContext(context);
}

TEST_F(Key, OfALinkedCertificateGoesIntoThatProvider) {
    CapiHandlePtr key;
    // The certificate names a container that does not exist yet, so there is no provider to put
    // the key into.
    EXPECT_EQ(linkedKey(MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, key), kNoProvider);

    qxxCAPIReleaseContext(qxxCAPIAcquireContext(kContainer, 1, nullptr));
    ASSERT_EQ(linkedKey(MS_ENH_RSA_AES_PROV_W, PROV_RSA_AES, key), kOk);
    EXPECT_EQ(capiEncode(key), publicKeyDer("rsa"));
    EXPECT_STREQ(recordOf(key).containerName, "VELA test");
    EXPECT_STREQ(recordOf(key).providerName, MS_ENH_RSA_AES_PROV_A);
    // The key's use comes from the link, and the context compared next must be the record's own,
    // not the shared default.
    EXPECT_EQ(recordOf(key).keySpec, DWORD{AT_SIGNATURE});
    EXPECT_NE(recordOf(key).provider, qxxCAPIGetDefaultContext());
}

TEST_F(Key, OfACertificateLinkedToCngIsDestroyedThere) {
    CapiHandlePtr key;
    // Provider type 0 in such a link means a CNG provider. Its name of 600 characters is cut to
    // 511 in the record.
    ASSERT_EQ(linkedKey(std::wstring(600, L'p'), 0, key), kOk);
    EXPECT_EQ(recordOf(key).providerName, std::string(511, 'p'));

    // The replacement below must convert to a plain function pointer, so it cannot capture and
    // reaches these through static storage.
    static decltype(QXCNG_FunctionTable::BCryptDestroyKey) destroy;
    static NTSTATUS status;
    // Starting from a failure value means that a destroy function that is not called fails the
    // test too.
    status = -1;
    destroy = std::exchange(recordOf(key).cng->BCryptDestroyKey,
                            [](BCRYPT_KEY_HANDLE handle) WINAPI { return status = destroy(handle); });
    key.reset();
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vela::test
