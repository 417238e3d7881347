#include "qxcapi/coders.h"
#include "qxcapi/der.h"
#include "qxcapi/helpers.h"
#include "qxcapi/object_codec.h"
#include "qxcapi/structure.h"

namespace vela::test {
namespace {

using namespace std::literals;
using Coding = CapiTest;

// The rules that the coders share with the OpenSSL toolkit's are tested there.
TEST_F(Coding, DecodersTerminateACallersBufferOnlyIfThereIsRoom) {
    for (const int capacity : {2, 3}) {
        const auto expected = capacity == 2 ? "AB##"sv : "AB\0#"sv;
        Bytes buffer(4, '#');
        std::uint8_t* data = buffer.data();
        int size = capacity;
        EXPECT_EQ(qxbase64_decode("QUI=\r\n", 6, &data, &size), kOk);
        EXPECT_EQ(size, 2);
        EXPECT_EQ(textOf(buffer), expected);

        buffer.assign(4, '#');
        QXXCryptBlob blob{capacity, buffer.data()};
        EXPECT_EQ(qxpem_decode(" QUI= ", 6, &blob, nullptr), kOk);
        EXPECT_EQ(textOf(buffer), expected);
    }
}

TEST_F(Coding, OnlyArmouredTextReportsTheNeededLength) {
    std::uint8_t buffer[4];
    QXXCryptBlob blob{sizeof buffer, buffer};
    EXPECT_EQ(QXXCAPI_Encode("ABC", 3, &blob, nullptr), kBufferTooSmall);
    EXPECT_EQ(blob.length, 4);
    EXPECT_EQ(QXXCAPI_Encode("ABC", 3, &blob, "X"), kBufferTooSmall);
    EXPECT_EQ(blob.length, lengthOf("-----BEGIN X-----\nQUJD\n-----END X-----\n"sv));

    Block<char> empty;
    int size = -1;
    EXPECT_EQ(qxbase64_encode("", 0, outPtr(empty), &size), kOk);
    EXPECT_EQ(size, 0);
}

TEST_F(Coding, HexIgnoresAnOddLastCharacter) {
    const auto decoded = [](std::string_view text) {
        Block<std::uint8_t> data;
        int size = 0;
        const int result = qxhex_decode(text.data(), lengthOf(text), outPtr(data), &size);
        return result == kOk ? toHex(textOf(data.get(), size)) : std::to_string(result);
    };
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "AB"}, {"aB!", "AB"}, {"", ""}, {"0g", "5009"}, {"g0", "5009"}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(decoded(text), expected) << text;
}

TEST_F(Coding, WritesAndReadsDerHeaders) {
    constexpr int kContext = 0x80;
    const struct {
        DerForm form;
        int length, tag, tagClass;
        const char* header;
    } cases[] = {{kDerPrimitive, 127, 30, kDerUniversal, "1E7F"},
                 {kDerPrimitive, 128, 31, kContext, "9F1F8180"},
                 {kDerConstructed, 65536, 128, kContext, "BF810083010000"},
                 {kDerIndefinite, 0, kDerSequence, kDerUniversal, "3080"}};
    for (const auto& [form, length, tag, tagClass, header] : cases) {
        SCOPED_TRACE(header);
        Bytes der(qxxCAPI_ASN1_objectSize(form, length, tag));
        std::uint8_t* end = der.data();
        qxxCAPI_ASN1_putObject(&end, form, length, tag, tagClass);
        EXPECT_EQ(toHex(textOf({der.data(), end})), header);
        EXPECT_EQ(der.data() + der.size() - end, form == kDerIndefinite ? 2 : length);

        const std::uint8_t* cursor = der.data();
        std::array<int, 3> read{};
        EXPECT_EQ(qxxCAPI_ASN1_getObject(&cursor, &read[0], &read[1], &read[2], lengthOf(der)),
                  (form == kDerPrimitive ? 0 : kDerConstructedBit) |
                      (form == kDerIndefinite ? kDerIndefiniteBit : 0));
        EXPECT_EQ(read, (std::array{length, tag, tagClass}));
        EXPECT_EQ(cursor, end);
    }
}

TEST_F(Coding, RefusesADerHeaderThatReachesPastTheInput) {
    for (const char* hex :
         {"", "02", "020201", "028201", "02847FFFFFFF00", "0284FFFFFFFF00", "1F", "1F81", "1FFFFFFFFF7F00"}) {
        const std::string der = fromHex(hex);
        const std::uint8_t* cursor = bytesOf(der).data();
        int ignored = 0;
        EXPECT_EQ(qxxCAPI_ASN1_getObject(&cursor, &ignored, &ignored, &ignored, lengthOf(der)), kDerBadHeader)
            << hex;
    }
}

TEST_F(Coding, IntegersAreThoseOfOpenSsl) {
    for (const std::string number :
         {"00", "7F", "80", "FFFF", "-01", "-80", "-81", "-FF", "-0100", "-8000", "-8001"}) {
        SCOPED_TRACE(number);
        const bool negative = number.starts_with('-');
        const std::string digits = number.substr(negative);
        const std::string expected = openssl("asn1parse -noout -out /dev/stdout -genstr INTEGER:"s +
                                             (negative ? "-0x" : "0x") + digits);

        const std::string padded = fromHex("0000" + digits);
        const auto put = [&](std::uint8_t** cursor) {
            return qxxCAPI_ASN1_putInteger(negative ? kDerNegative : 0, bytesOf(padded).data(),
                                           lengthOf(padded), cursor);
        };
        Bytes der(put(nullptr));
        std::uint8_t* end = der.data();
        put(&end);
        EXPECT_EQ(toHex(textOf(der)), toHex(expected));

        const std::uint8_t* cursor = der.data();
        OwnedBlob magnitude;
        EXPECT_EQ(qxxCAPI_ASN1_getInteger(&cursor, lengthOf(der), &magnitude), lengthOf(digits) / 2);
        EXPECT_EQ(toHex(magnitude.text()), digits);
        EXPECT_EQ(cursor, end);
    }
}

class Pkcs7 : public CapiTest {
protected:
    const std::string der =
        openssl("smime -sign -binary -nodetach -noattr -nocerts -outform DER -in " + file("data", "filing") +
                " -signer " + pki("rsa.pem") + " -inkey " + pki("rsa.key"));
};

TEST_F(Pkcs7, AMessageKeepsItsDer) {
    const std::string pem = openssl("pkcs7 -inform DER -in " + file("message", der));
    const CapiHandlePtr message = capiDecode(kCapiPkcs7, pem, kDecodeText);
    EXPECT_EQ(capiEncode(message), der);
    EXPECT_EQ(capiEncode(message, kEncodeText, 1), pem);

    std::uint8_t buffer[8];
    QXXCryptBlob small{sizeof buffer, buffer};
    EXPECT_EQ(QXXCAPI_EncodeObject(message.get(), kCapiPkcs7, &small, 0, 0), kBufferTooSmall);
    EXPECT_EQ(small.length, 8);
    EXPECT_EQ(decodeResult(kCapiPkcs7, rig::readFile(pki("rsa.der"))), kNotPkcs7);
}

TEST_F(Pkcs7, SignerInformationOutlivesItsInput) {
    // The one SignerInfo ends the message, and begins with a long SEQUENCE header and version 1.
    const std::size_t start = der.rfind("\x02\x01\x01\x30") - 4;
    ASSERT_EQ(der.substr(start, 2), "\x30\x82");
    std::string input = der.substr(start);
    const CapiHandlePtr info = capiDecode(kCapiSignerInfo, input);
    input.assign(input.size(), 0);

    EXPECT_EQ(toHex(capiEncode(info)), toHex(der.substr(start)));
    EXPECT_EQ(capiEncode(info, kEncodeText, 1), openssl("base64 -in " + file("info", der.substr(start))));
    EXPECT_EQ(decodeResult(kCapiSignerInfo, der), kMalformedData);
}

TEST_F(Coding, EncodesAStructureOrKeepsTheSystemsError) {
    const int number = 128;
    Block<std::uint8_t> der;
    int length = 0;
    ASSERT_TRUE(qxxCAPIEncodeObject(X509_INTEGER, &number, outPtr(der), &length));
    EXPECT_EQ(toHex(textOf(der.get(), length)), "02020080");

    EXPECT_FALSE(qxxCAPIEncodeObject(X509_INTEGER, &number, nullptr, &length));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    std::uint8_t* none = nullptr;
    EXPECT_FALSE(qxxCAPIEncodeObject("1.2.3.4", &number, &none, &length));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
}

}  // namespace
}  // namespace vela::test
