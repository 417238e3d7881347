// The toolkit's side of the link, against a token that only records what it is asked, and fails.
#include "toolkit/keys/token_key.h"

#include <gtest/gtest.h>

#include "toolkit/containers/pkcs8_conversion.h"
#include "toolkit/keys/calls.h"
#include "toolkit/keys/ecdh.h"
#include "toolkit/keys/key_creation.h"
#include "toolkit/keys/key_operations.h"
#include "toolkit/keys/key_parts.h"
#include "toolkit/keys/key_properties.h"

namespace vela {
namespace {

using namespace test;

// The code the token leaves behind. Where a test expects it, the toolkit has passed the token's
// answer on instead of using a code of its own.
constexpr int kTokenCode = 9063;

// Extends the link that is attached to a key, so the functions below can get from the key they are
// handed back to this record. The fields hold what the latest call was asked.
struct FailingToken : TokenKeyLink {
    int code = kTokenCode;  ///< kOk fails without leaving one.
    int padding = 0;
    int inputLength = 0;
    std::string hashName;
};

// The cast is valid because the fixture links its keys to a FailingToken and nothing else. The
// hash name is copied during the call, since the link's hash pointer is null again once the
// operation is over.
FailingToken& fail(TokenKeyLink* link) {
    auto& token = static_cast<FailingToken&>(*link);
    if (token.code != kOk) token.result = token.code;
    token.hashName = token.hash ? token.hash->name : "";
    return token;
}

// One function serves for all four RSA operations, which share this signature; -1 is how an RSA
// method reports failure.
int failRsa(int length, const std::uint8_t*, std::uint8_t*, RSA* rsa, int padding) {
    FailingToken& token = fail(tokenLink(rsa));
    token.padding = padding;
    token.inputLength = length;
    return -1;
}

ECDSA_SIG* failEcdsa(const std::uint8_t*, int, const BIGNUM*, const BIGNUM*, EC_KEY* key) {
    fail(tokenLink(key));
    return nullptr;
}

// Failure is 0 here, a null signature in failEcdsa and -1 in failRsa, as OpenSSL expects of each
// kind of method.
int failEcdh(std::uint8_t**, std::size_t*, const EC_POINT*, const EC_KEY* key) {
    fail(tokenLink(key));
    return 0;
}

// Makes keys whose private operations end in the failing functions above. The keys point to the
// methods and to token_ without owning them, so a test's handles must be gone before the fixture
// is; as locals of the test body they are.
class TokenKey : public testing::Test {
protected:
    TokenKey() {
        for (const auto set :
             {RSA_meth_set_pub_enc, RSA_meth_set_pub_dec, RSA_meth_set_priv_enc, RSA_meth_set_priv_dec}) {
            set(rsaMethod_.get(), failRsa);
        }
        // The third function is the one that returns an ECDSA_SIG; the two left null are signing
        // into a buffer and its setup.
        EC_KEY_METHOD_set_sign(ecMethod_.get(), nullptr, nullptr, failEcdsa);
        EC_KEY_METHOD_set_compute_key(ecMethod_.get(), failEcdh);
    }

    /// The public part of the fixture's key, on the token.
    HandlePtr onToken(std::string_view name, decltype(wrapPrivateKey)* wrapKey = wrapPrivateKey) {
        // The key is built from public numbers, so there is no private value to fall back on. The
        // method is set on a duplicate, which leaves the source key with its usual one.
        const HandlePtr source = publicKey(name);
        const auto* parts = static_cast<EVP_PKEY*>(source->object);
        KeyPtr key;
        if (rsaOf(parts)) {
            RsaPtr rsa{RSAPublicKey_dup(rsaOf(parts))};
            RSA_set_method(rsa.get(), rsaMethod_.get());
            key = keyFrom(std::move(rsa));
        } else {
            EcKeyPtr ecKey{EC_KEY_dup(ecKeyOf(parts))};
            EC_KEY_set_method(ecKey.get(), ecMethod_.get());
            key = keyFrom(std::move(ecKey));
        }
        EXPECT_TRUE(setTokenLink(key.get(), &token_));
        HandlePtr handle;
        EXPECT_EQ(wrapKey(std::move(key), outPtr(handle)), kOk);
        return handle;
    }

    // Shared by the keys of one test. Its code has to be set before the operation that should fail
    // with it.
    FailingToken token_;

private:
    Owned<RSA_METHOD, RSA_meth_free> rsaMethod_{RSA_meth_new("failing token", 0)};
    Owned<EC_KEY_METHOD, EC_KEY_METHOD_free> ecMethod_{EC_KEY_METHOD_new(nullptr)};
};

TEST_F(TokenKey, IsToldThePaddingAndItsHash) {
    const HandlePtr privateHalf = onToken("rsa");
    const HandlePtr publicHalf = onToken("rsa", wrapPublicKey);
    const struct {
        decltype(QXXCrypt_PublicEncrypt)* operation;
        // A reference, so the two handles above have to outlive the table.
        const HandlePtr& key;
        int flags, padding;
        const char* hash;
        int inputLength, result;
    } cases[] = {
        {QXXCrypt_PrivateEncrypt, privateHalf, 0, RSA_PKCS1_PADDING, "SHA1", 40, kTokenCode},
        {QXXCrypt_PrivateEncrypt, privateHalf, 0x84, RSA_PKCS1_PSS_PADDING, "SHA256", 32, kTokenCode},
        {QXXCrypt_PrivateEncrypt, privateHalf, 0x10, RSA_NO_PADDING, "SHA1", 40, kTokenCode},
        {QXXCrypt_PrivateDecrypt, privateHalf, 0x43, RSA_PKCS1_OAEP_PADDING, "SHA224", 40, kDecryptionFailed},
        {QXXCrypt_PublicEncrypt, publicHalf, 0xC5, RSA_PKCS1_OAEP_PADDING, "SHA384", 40, kTokenCode},
        {QXXCrypt_PublicDecrypt, publicHalf, 0x90, RSA_PKCS1_PSS_PADDING, "SHA1", 40, kDecryptionFailed},
    };
    // The input is 40 bytes throughout, and PSS alone cuts it, to the 32 bytes of SHA-256. The low
    // four bits of the flags choose the hash, as 0x84 and 0x43 show. In 0x90 the bit of the
    // unpadded case is set too, yet PSS is what the token hears. Encryption passes the token's
    // code on, while decryption answers with kDecryptionFailed.
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.flags);
        EXPECT_EQ(operate(expected.operation, expected.key, std::string(40, 'd'), expected.flags),
                  Outcome{expected.result});
        EXPECT_EQ(token_.padding, expected.padding);
        EXPECT_EQ(token_.hashName, expected.hash);
        EXPECT_EQ(token_.inputLength, expected.inputLength);
        EXPECT_EQ(token_.hash, nullptr);
    }
}

TEST_F(TokenKey, ReportsTheTokensCodeButNeverAnEarlierOne) {
    for (const char* name : {"rsa", "ec256"}) {
        const HandlePtr key = onToken(name);
        // The order matters: the first failure leaves a code, and the second leaves none. If the
        // old result were not cleared in between, the second call would report the first one's
        // code.
        token_.code = kTokenCode;
        EXPECT_EQ(operate(QXXCrypt_PureSign, key, "data", kSignHashFirst), Outcome{kTokenCode});
        token_.code = kOk;
        EXPECT_EQ(operate(QXXCrypt_PureSign, key, "data", kSignHashFirst), Outcome{kEncryptionFailed});
    }

    const HandlePtr key = onToken("ec256");
    const HandlePtr peer = publicKey("ec256");
    Block<std::uint8_t> secret;
    token_.code = kTokenCode;
    EXPECT_EQ(QXXCrypt_ECDHComputeKey(key.get(), peer.get(), nullptr, 0, 0, 0, outPtr(secret)), kTokenCode);
    token_.code = kOk;
    // Without a code from the token each operation falls back to its own: kCallFailed for the key
    // agreement, kEncryptionFailed for signing.
    EXPECT_EQ(QXXCrypt_ECDHComputeKey(key.get(), peer.get(), nullptr, 0, 0, 0, outPtr(secret)), kCallFailed);
}

TEST_F(TokenKey, CannotBeExported) {
    for (const char* name : {"rsa", "ec256"}) {
        HandlePtr info;
        EXPECT_EQ(QXXCrypt_PrivateKeyToPKCS8Info(onToken(name).get(), 0, outPtr(info)), kCallFailed) << name;
    }
}

TEST_F(TokenKey, HasAPublicHalfThatWorksWithoutTheToken) {
    for (const char* name : {"rsa", "ec256"}) {
        HandlePtr half;
        // The token key is a temporary that is gone after this statement, so the public half has
        // to stand on its own.
        ASSERT_EQ(QXXCrypt_GetPublicKey(onToken(name).get(), outPtr(half)), kOk);
        const auto* key = static_cast<EVP_PKEY*>(half->object);
        EXPECT_EQ(tokenLink(key), nullptr);
        EXPECT_EQ(qxxCrypt_CheckKeyMatch(onToken(name).get(), key), kOk);
        // The signature comes from the ordinary private key. If the half still used the token's
        // RSA method, verifying would end in failRsa.
        const std::string signature =
            operate(QXXCrypt_PureSign, privateKey(name), "data", kSignHashFirst).bytes;
        EXPECT_EQ(verify(half, signature, "data", kSignHashFirst), kOk);
    }
}

}  // namespace
}  // namespace vela
