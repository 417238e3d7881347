/*
 * Turns a data argument into bytes according to script flags, and decrypted bytes back into text.
 * A method picks a form with chooseForm, DataArgument::read fills one of two buffers by that form,
 * and bytes() gives whichever was filled.
 */
#include "control/methods/data_forms.h"

#include "qxcapi/coders.h"
#include "qxcapi/file_reader.h"
#include "support/hex.h"
#include "toolkit/core/coders.h"
#include "toolkit/core/pem.h"

namespace vela {
namespace {

int decode(std::string_view text, DataForm form, QXXCryptBlob& out) {
    if (form == DataForm::kBase64) return decodeAnyPem(text, out);
    if (form == DataForm::kCipherBase64) return decodeAnyPem(text, out) == kOk ? kOk : kBadBase64;
    if (form == DataForm::kHexPairs) return qxhex_decode(text.data(), lengthOf(text), &out.data, &out.length);
    return QXXCrypt_HexDecode(text.data(), lengthOf(text), &out.data, &out.length) == kOk ? kOk : kBadHex;
}

}  // namespace

DataForm chooseForm(int flags, std::initializer_list<FormFlag> forms) {
    // List order is precedence, and one shared bit is enough: with flags 0x01001000, a list naming
    // kFlagHex before kFlagBase64 gives the hex form.
    for (const auto& [bits, form] : forms) {
        if (flags & bits) return form;
    }
    return DataForm::kText;
}

int DataArgument::read(unsigned codePage, BSTR argument, DataForm form) {
    if (form == DataForm::kFile) {
        if (wideOf(argument).empty()) return kBadArgument;
        return QXCAPI_readFileAndHash(argument, 0, 0, &decoded_.data, &decoded_.length);
    }
    // Plain text stays in text_ and leaves decoded_ alone, which is how bytes() tells the two
    // apart.
    if (form == DataForm::kText) return exactText(codePage, argument, text_);
    std::string encoded;
    QX_TRY(exactText(codePage, argument, encoded));
    return decode(encoded, form, decoded_);
}

int deliverClear(unsigned codePage, ByteView bytes, int flags, BSTR* result) {
    if (flags & kFlagHex) return deliver(multiByteToBSTR(codePage, hexEncode(bytes)), result);
    // Tested here because deliverBase64 would answer kBadArgument for no bytes; the hex and text
    // forms deliver an empty string instead.
    if (flags & kFlagBase64) return bytes.empty() ? kBadBase64 : deliverBase64(codePage, bytes, result);
    return deliver(multiByteToBSTR(codePage, textOf(bytes)), result);
}

}  // namespace vela
