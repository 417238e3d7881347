#include "qxcapi/rsa_key.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "qxcapi/der.h"
#include "qxcapi/failure.h"
#include "qxcapi/fetch.h"
#include "qxcapi/provider.h"
#include "qxcapi/structure.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXCAPILib";
constexpr DWORD kByteBits = 8;
constexpr std::size_t kLongestModulus = 16384 / kByteBits;

/// The numbers of a key, in the order of an RSAPrivateKey. An RSAPublicKey has the first two.
enum Number {
    kModulus,
    kPublicExponent,
    kPrivateExponent,
    kPrime1,
    kPrime2,
    kExponent1,
    kExponent2,
    kCoefficient
};

/// Big-endian magnitudes, by Number.
using Numbers = std::vector<SecretBytes>;

/// A key BLOB is this header and then its fields, each least significant byte first and filled with zeros.
/// The header ends before RSAPUBKEY does: its last member, the public exponent, is a field like the others.
struct BlobHeader {
    BLOBHEADER general;
    DWORD magic;
    DWORD bitLength;
};

constexpr std::array kFieldOrder{kPublicExponent, kModulus,   kPrime1,      kPrime2,
                                 kExponent1,      kExponent2, kCoefficient, kPrivateExponent};

struct KeyKind {
    BYTE blobType;
    DWORD magic;
    std::size_t numberCount;
    const wchar_t* container;

    std::span<const Number> fields() const { return std::span{kFieldOrder}.first(numberCount); }
};

constexpr DWORD kMagicRsa1 = 0x31415352;
constexpr DWORD kMagicRsa2 = 0x32415352;
constexpr KeyKind kPublicKey{PUBLICKEYBLOB, kMagicRsa1, 2, L"publickey.rsa.qxcapi.corvid.pellworth"};
constexpr KeyKind kPrivateKey{PRIVATEKEYBLOB, kMagicRsa2, 8, L"privatekey.rsa.qxcapi.corvid.pellworth"};

std::size_t fieldSize(Number number, std::size_t modulusSize) {
    if (number == kPublicExponent) return sizeof(RSAPUBKEY::pubexp);
    return number == kModulus || number == kPrivateExponent ? modulusSize : (modulusSize + 1) / 2;
}

std::optional<SecretBytes> buildBlob(const KeyKind& kind, std::span<const SecretBytes> numbers) {
    const std::size_t modulusSize = numbers[kModulus].size();
    if (modulusSize > kLongestModulus) return std::nullopt;
    const BlobHeader header{{kind.blobType, CUR_BLOB_VERSION, 0, CALG_RSA_KEYX},
                            kind.magic,
                            static_cast<DWORD>(modulusSize) * kByteBits};
    SecretBytes blob(sizeof header);
    std::memcpy(blob.data(), &header, sizeof header);
    for (const Number number : kind.fields()) {
        const SecretBytes& value = numbers[number];
        const std::size_t size = fieldSize(number, modulusSize);
        if (value.size() > size) return std::nullopt;
        blob.insert(blob.end(), value.rbegin(), value.rend());
        blob.insert(blob.end(), size - value.size(), 0);
    }
    return blob;
}

std::optional<Numbers> parseBlob(const KeyKind& kind, ByteView blob) {
    BlobHeader header{};
    if (blob.size() < sizeof header) return std::nullopt;
    std::memcpy(&header, blob.data(), sizeof header);
    if (header.magic != kind.magic) return std::nullopt;

    blob = blob.subspan(sizeof header);
    Numbers numbers(kind.numberCount);
    for (const Number number : kind.fields()) {
        const std::size_t size = fieldSize(number, (header.bitLength + kByteBits - 1) / kByteBits);
        if (blob.size() < size) return std::nullopt;
        const ByteView field = blob.first(size);
        numbers[number].assign(field.rbegin(), field.rend());
        blob = blob.subspan(size);
    }
    return numbers;
}

KeyRecordPtr importKey(const KeyKind& kind, std::span<const SecretBytes> numbers) {
    const auto blob = buildBlob(kind, numbers);
    if (!blob) return nullptr;
    KeyRecordPtr record = newKeyRecord(AT_KEYEXCHANGE);
    record->provider = qxxCAPIAcquireContext(kind.container, 1, nullptr);
    if (!record->provider) return nullptr;
    if (CryptImportKey(record->provider, blob->data(), lengthOf(*blob), 0, CRYPT_EXPORTABLE, &record->key))
        return record;
    callFailed(kLogSource, "CryptImportKey");
    return nullptr;
}

std::optional<Numbers> exportKey(const KeyKind& kind, const QXXCAPI_KeyRecord& record) {
    SecretBytes blob;
    const auto fetch = [&](BYTE* buffer, DWORD* size) {
        return CryptExportKey(record.key, 0, kind.blobType, 0, buffer, size);
    };
    if (fetchBytes(blob, fetch)) return parseBlob(kind, blob);
    callFailed(kLogSource, "CryptExportKey");
    return std::nullopt;
}

}  // namespace

KeyRecordPtr qxxCAPI_ImportRSAPrivateKey(ByteView der) {
    // A version comes before the numbers.
    const auto members = decodeIntegerSequence(der, 1 + kPrivateKey.numberCount);
    return members ? importKey(kPrivateKey, std::span{*members}.subspan(1)) : nullptr;
}

KeyRecordPtr qxxCAPI_ImportRSAPublicKey(ByteView der) {
    const auto info = decodeStructure<CERT_PUBLIC_KEY_INFO>(X509_PUBLIC_KEY_INFO, der, 0);
    if (!info) return nullptr;
    const auto numbers = decodeIntegerSequence(viewOf(info->PublicKey), kPublicKey.numberCount);
    return numbers ? importKey(kPublicKey, *numbers) : nullptr;
}

int qxxCAPI_ExportRSAPrivateKey(const QXXCAPI_KeyRecord& record, SecretBytes& der) {
    const auto numbers = exportKey(kPrivateKey, record);
    if (!numbers) return kMalformedData;
    constexpr std::uint8_t kVersion[] = {0};
    const Numbers& key = *numbers;
    der = encodeIntegerSequence({kVersion, key[kModulus], key[kPublicExponent], key[kPrivateExponent],
                                 key[kPrime1], key[kPrime2], key[kExponent1], key[kExponent2],
                                 key[kCoefficient]});
    return kOk;
}

int qxxCAPI_ExportRSAPublicKey(const QXXCAPI_KeyRecord& record, SecretBytes& der) {
    const auto numbers = exportKey(kPublicKey, record);
    if (!numbers) return kMalformedData;
    SecretBytes key = encodeIntegerSequence({(*numbers)[kModulus], (*numbers)[kPublicExponent]});
    char algorithm[] = szOID_RSA_RSA;
    const CERT_PUBLIC_KEY_INFO info{{algorithm, {}}, {static_cast<DWORD>(key.size()), key.data(), 0}};
    return encodeStructure(X509_PUBLIC_KEY_INFO, &info, der);
}

}  // namespace vela
