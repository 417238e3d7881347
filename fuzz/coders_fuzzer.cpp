// Base64, hex, PEM and the DER headers. OpenSSL is the second opinion.
#include <openssl/asn1.h>
#include <openssl/evp.h>

#include "fuzz/results.h"
#include "support/base64.h"
#include "support/heap.h"
#include "support/text.h"
#include "toolkit/core/coders.h"
#include "toolkit/core/der.h"
#include "toolkit/core/pem.h"

namespace vela::fuzz {
namespace {

// Has to match the label of the blocks in prepare, or the seeds would never get past the search
// for a block.
constexpr char kLabel[] = "X";

/// For a coder that hands out a block and its length; nothing when it fails.
template <class Unit>
std::optional<std::string> readWith(int (*coder)(const char*, int, Unit**, int*), std::string_view input) {
    Block<Unit> block;
    int length = 0;
    // Failure is nullopt and not an empty string, so that callers can tell it from a success that
    // yields no bytes.
    if (coder(input.data(), lengthOf(input), outPtr(block), &length) != kOk) return std::nullopt;
    return std::string{textOf(block.get(), length)};
}

std::string writtenWith(int (*coder)(const void*, int, char**, int*), std::string_view input) {
    Block<char> block;
    int length = 0;
    // Encoding has no excuse to fail, unlike decoding. Callers pass at least one byte: exercise
    // leaves out empty input and empty decodings.
    check(coder(input.data(), lengthOf(input), outPtr(block), &length) == kOk);
    return std::string{textOf(block.get(), length)};
}

std::string decodedLeniently(const std::string& text, int spaceAsPlus) {
    int length = 0;
    const UtilBlock<std::uint8_t> block{utilBase64Decode(text.c_str(), lengthOf(text), spaceAsPlus, &length)};
    return std::string{textOf(block.get(), length)};
}

std::string withoutArmour(std::string_view text) {
    return blobFrom([&](OwnedBlob* out) { return decodeAnyPem(text, *out); });
}

void checkRoundTrips(std::string_view bytes) {
    const std::string flat = writtenWith(qxxCrypt_Base64EncodeFlat, bytes);
    // EVP_EncodeBlock writes a null after the text but leaves it out of the count it returns.
    // Three bytes become 4 characters, and 5 bytes are written.
    Bytes expected(flat.size() + 1);
    check(flat ==
          textOf(expected.data(), EVP_EncodeBlock(expected.data(), bytesOf(bytes).data(), lengthOf(bytes))));
    // A decoder that fails returns nullopt, which equals no string, so failure breaks the property
    // as a wrong result does.
    check(readWith(qxxCrypt_Base64Decode, flat) == bytes);
    check(readWith(qxxCrypt_Base64Decode, writtenWith(qxxCrypt_Base64Encode, bytes)) == bytes);
    check(readWith(QXXCrypt_HexDecode, writtenWith(QXXCrypt_HexEncode, bytes)) == bytes);

    const UtilBlock<char> wrapped{utilBase64Encode(bytes.data(), lengthOf(bytes), 1, nullptr)};
    check(decodedLeniently(wrapped.get(), 0) == bytes);

    OwnedBlob pem;
    check(encodePem(bytesOf(bytes), kLabel, pem) == kOk);
    check(withoutArmour(pem.text()) == bytes);
}

void readBase64(std::string_view text) {
    const std::string lenient = decodedLeniently(std::string{text}, 1);
    const auto strict = readWith(qxxCrypt_Base64Decode, text);
    // The lenient decoder may accept more than the strict one, so a strict refusal proves nothing.
    // An empty result is left out because the cramped buffer below would have a length of -1.
    if (!strict || strict->empty()) return;
    check(lenient == strict);

    // A caller's buffer of the very size is enough, and one byte less is not.
    Bytes buffer(strict->size());
    QXXCryptBlob exact{lengthOf(buffer), buffer.data()};
    // Starts one byte in, so that it ends where the allocation ends. For 3 decoded bytes it covers
    // the last 2, and writing a third would run off the buffer, where a sanitizer notices.
    QXXCryptBlob cramped{lengthOf(buffer) - 1, buffer.data() + 1};
    check(decodeBase64(text, exact) == kOk);
    check(decodeBase64(text, cramped) == kBufferTooSmall);
}

void readArmour(std::string_view text) {
    withoutArmour(text);
    blobFrom([&](OwnedBlob* out) { return QXXCrypt_PEMDecode(text.data(), lengthOf(text), out, "Y;X"); });
    for (const char* cursor = text.begin();;) {
        const char* const before = cursor;
        Block<std::uint8_t> block;
        int length = 0;
        if (qxxCrypt_PEMNextBlock(&cursor, text.end(), kLabel, outPtr(block), &length) != kOk) return;
        // The cursor must move on with each block found, or this loop would never end, and must
        // not pass the end of the text.
        check(cursor > before && cursor <= text.end());
        touch(bytesOf(block.get(), length));
    }
}

void readDerHeader(ByteView der) {
    const std::uint8_t* ours = der.data();
    int length = 0;
    int tag = 0;
    int tagClass = 0;
    const int form = qxxCrypt_ASN1_getHeader(&ours, &length, &tag, &tagClass, lengthOf(der));
    if (form & kDerBadHeader) return;
    // Reads all the content that the header claims, so a length reaching beyond the input is
    // caught here.
    touch(bytesOf(ours, length));

    const std::uint8_t* theirs = der.data();
    long theirLength = 0;
    int theirTag = 0;
    int theirClass = 0;
    // Just headers that both parsers accept are compared. For 30 03 followed by three bytes, both
    // must stop at offset 2 with length 3, tag 16 and class 0.
    if (ASN1_get_object(&theirs, &theirLength, &theirTag, &theirClass, lengthOf(der)) & kDerBadHeader) return;
    check(ours == theirs && length == theirLength && tag == theirTag && tagClass == theirClass);
}

void stepThroughDer(ByteView der, int skip) {
    const std::uint8_t* const end = der.data() + der.size();
    int length = 0;
    for (const std::uint8_t* cursor = der.data();
         qxxCrypt_DERStep(&cursor, toInt(end - cursor), kAnyDerTag, skip, &length) == kOk;) {
        // With skip the cursor is already behind the content, so its start is `length` bytes back;
        // without, the cursor stands at the content and the next step goes inside it.
        touch(bytesOf(skip ? cursor - length : cursor, length));
    }
}

}  // namespace

Corpus prepare() {
    const std::string block = "-----BEGIN X-----\r\nQUJD\nRA==\n-----END X-----\n";
    // The armoured block appears twice so that the loop in readArmour gets a second round.
    return {{"QUJD RUY=", "00ff7A", block + block, "\x30\x81\x04\x1F\x21\x01x"}, "coders.dict"};
}

void exercise(std::string_view input) {
    if (!input.empty()) checkRoundTrips(input);
    readBase64(input);
    readArmour(input);
    // Whatever decodes must be plain hex digits: encoding it again may change the case, as for
    // "00ff7A", and nothing else. A decoder that skipped blanks would fail here.
    if (const auto bytes = readWith(QXXCrypt_HexDecode, input); bytes && !bytes->empty())
        check(equalsIgnoreCase(writtenWith(QXXCrypt_HexEncode, *bytes), input));
    readDerHeader(bytesOf(input));
    for (const int skip : {0, 1}) stepThroughDer(bytesOf(input), skip);
}

}  // namespace vela::fuzz
