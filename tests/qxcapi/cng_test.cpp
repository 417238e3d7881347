#include "qxcapi/cng.h"

#include <algorithm>

#include "qxcapi/cipher.h"
#include "qxcapi/der.h"
#include "qxcapi/hash.h"
#include "qxcapi/helpers.h"
#include "qxcapi/key.h"
#include "qxcapi/signature.h"
#include "support/library.h"

namespace vela::test {
namespace {

// Stand-ins for what Wine's CNG lacks: a key's algorithm name, ECDSA and decryption. The `openssl` command
// does their work.

struct {
    std::wstring algorithm;
    std::string keyPath;
    std::string inputPath;
} standIn;

std::string pkeyutl(const std::string& operation, const BYTE* input, DWORD size) {
    rig::writeFile(standIn.inputPath, textOf({input, size}));
    return openssl("pkeyutl " + operation + " -inkey " + standIn.keyPath + " -in " + standIn.inputPath);
}

SECURITY_STATUS answer(ByteView bytes, BYTE* out, DWORD capacity, DWORD* size) {
    *size = lengthOf(bytes);
    if (!out) return ERROR_SUCCESS;
    if (capacity < *size) return NTE_BUFFER_TOO_SMALL;
    std::ranges::copy(bytes, out);
    return ERROR_SUCCESS;
}

SECURITY_STATUS WINAPI getAlgorithmName(NCRYPT_HANDLE, LPCWSTR property, BYTE* out, DWORD capacity,
                                        DWORD* size, DWORD) {
    if (std::wstring_view{property} != L"Algorithm Name") return NTE_NOT_SUPPORTED;
    const int length = (lengthOf(standIn.algorithm) + 1) * 2;
    return answer(bytesOf(standIn.algorithm.c_str(), length), out, capacity, size);
}

SECURITY_STATUS WINAPI signWithP521(NCRYPT_KEY_HANDLE, void* padding, BYTE* digest, DWORD digestSize,
                                    BYTE* out, DWORD capacity, DWORD* size, DWORD flags) {
    constexpr std::size_t kFieldSize = 66;
    if (padding || flags) return NTE_INVALID_PARAMETER;
    const auto halves = decodeIntegerSequence(bytesOf(pkeyutl("-sign", digest, digestSize)), 2).value();
    Bytes signature;
    for (const SecretBytes& half : halves) {
        signature.insert(signature.end(), kFieldSize - half.size(), 0);
        signature.insert(signature.end(), half.begin(), half.end());
    }
    return answer(signature, out, capacity, size);
}

SECURITY_STATUS WINAPI decryptRsa(NCRYPT_KEY_HANDLE, BYTE* cipher, DWORD cipherSize, void*, BYTE* out,
                                  DWORD capacity, DWORD* size, DWORD flags) {
    if (flags != NCRYPT_PAD_PKCS1_FLAG || cipherSize != 256) return NTE_INVALID_PARAMETER;
    return answer(bytesOf(pkeyutl("-decrypt", cipher, cipherSize)), out, capacity, size);
}

/// The fixture's RSA key, as a key of the software provider that is not stored.
NCRYPT_KEY_HANDLE importRsaKey(const QXCNG_FunctionTable& cng) {
    const auto members = decodeIntegerSequence(bytesOf(privateKeyDer("rsa")), 6).value();
    const auto sizeOf = [&](int index) { return static_cast<ULONG>(members[index].size()); };
    const BCRYPT_RSAKEY_BLOB header{
        BCRYPT_RSAPRIVATE_MAGIC, 2048, sizeOf(2), sizeOf(1), sizeOf(4), sizeOf(5)};
    std::string blob{textOf(&header, sizeof header)};
    for (const int index : {2, 1, 4, 5}) blob += textOf(members[index]);

    NCRYPT_PROV_HANDLE provider = 0;
    NCRYPT_KEY_HANDLE key = 0;
    require(cng.NCryptOpenStorageProvider(&provider, MS_KEY_STORAGE_PROVIDER, 0));
    const auto importKey = findExport<decltype(&NCryptImportKey)>(cng.library, "NCryptImportKey");
    require(importKey(provider, 0, BCRYPT_RSAPRIVATE_BLOB, nullptr, &key,
                      reinterpret_cast<BYTE*>(blob.data()), lengthOf(blob), 0));
    cng.NCryptFreeObject(provider);
    return key;
}

class CngKey : public CapiTest {
protected:
    CngKey() {
        require(wrapPrivateKey(newKeyRecord(CERT_NCRYPT_KEY_SPEC), outPtr(key)));
        record = static_cast<QXXCAPI_KeyRecord*>(key->object);
    }

    /// Makes the key one of this algorithm, with the numbers of this fixture.
    void become(const wchar_t* algorithm, std::string_view fixture) {
        standIn = {algorithm, pki(fixture) + ".key", dir / "input"};
        require(needCng(*record));
        record->provider = importRsaKey(*record->cng);
        record->cng->NCryptGetProperty = getAlgorithmName;
        record->cng->NCryptDecrypt = decryptRsa;
        if (standIn.algorithm != L"RSA") record->cng->NCryptSignHash = signWithP521;
    }

    int sign(unsigned flags, QXXCryptBlob& out, const char* pin = nullptr) const {
        return QXXCAPI_PureSign(key.get(), data.data(), lengthOf(data), pin, flags, &out);
    }

    int decrypt(std::string_view cipher, QXXCryptBlob& out) const {
        return QXXCAPI_PrivateDecrypt(key.get(), cipher.data(), lengthOf(cipher), 0, &out);
    }

    const std::string data = "a filing";
    const std::string dataPath = file("data", data);
    CapiHandlePtr key;
    QXXCAPI_KeyRecord* record = nullptr;
};

TEST_F(CngKey, SignsWithRsaAsOpenSslDoes) {
    become(L"RSA", "rsa");
    const std::pair<unsigned, std::string> hashes[] = {
        {0, "sha1"}, {4, "sha256"}, {5, "sha384"}, {6, "sha512"}};
    for (const auto& [id, name] : hashes) {
        OwnedBlob signature;
        EXPECT_EQ(sign(id, signature), kOk);
        EXPECT_EQ(toHex(signature.text()),
                  toHex(openssl("dgst -" + name + " -sign " + pki("rsa.key") + " " + dataPath)));
    }

    Bytes buffer(255);
    QXXCryptBlob small{lengthOf(buffer), buffer.data()};
    EXPECT_EQ(sign(kHashSha224, small), kBadArgument);
    EXPECT_EQ(sign(kHashSha256, small), kBufferTooSmall);
    EXPECT_EQ(small.length, 256);
}

TEST_F(CngKey, GetsThePinAsTerminatedUtf16) {
    require(needCng(*record));
    const auto getProperty = record->cng->NCryptGetProperty;
    become(L"RSA", "rsa");
    OwnedBlob signature;
    ASSERT_EQ(sign(kHashSha256, signature, "12345678"), kOk);

    std::wstring pin(16, L'#');
    DWORD size = 0;
    ASSERT_EQ(
        getProperty(record->provider, L"SmartCardPin", reinterpret_cast<BYTE*>(pin.data()), 32, &size, 0), 0);
    EXPECT_EQ(pin.substr(0, size / 2), std::wstring{L"12345678"} + L'\0');
}

TEST_F(CngKey, GivesAnEcdsaSignatureAsDer) {
    become(L"ECDSA_P521", "ec521");
    // Every other half of a P-521 signature begins with a zero byte, which DER must drop.
    for (int round = 0; round < 6; ++round) {
        OwnedBlob signature;
        ASSERT_EQ(sign(kHashSha512, signature), kOk);
        EXPECT_EQ(openssl("dgst -sha512 -prverify " + pki("ec521.key") + " -signature " +
                          file("signature", signature.text()) + " " + dataPath),
                  "Verified OK\n");
    }
    OwnedBlob none;
    EXPECT_EQ(decrypt(std::string(256, 'c'), none), kUnusableKey);
}

TEST_F(CngKey, Decrypts) {
    become(L"RSA", "rsa");
    const std::string cipher = openssl("pkeyutl -encrypt -inkey " + pki("rsa.key") + " -in " + dataPath);
    OwnedBlob plain;
    EXPECT_EQ(decrypt(cipher.substr(1), plain), kDecryptionFailed);
    EXPECT_EQ(decrypt(cipher, plain), kOk);
    EXPECT_EQ(plain.text(), data);
}

// CTest runs this one with NCrypt.dll taken away.
TEST_F(CngKey, DISABLED_WithoutCngFailsAndKeepsNoTable) {
    QXCNG_FunctionTable* table = nullptr;
    EXPECT_EQ(QXCNG_Init(&table), kNotSupported);
    EXPECT_EQ(table, nullptr);

    OwnedBlob none;
    EXPECT_EQ(sign(kHashSha256, none), kCallFailed);
    EXPECT_EQ(decrypt("c", none), kNotSupported);
    EXPECT_EQ(record->cng, nullptr);
}

}  // namespace
}  // namespace vela::test
