// The forms in which a script hands data in and gets it back, and the flags that choose them.
#pragma once

#include <initializer_list>
#include <string>

#include "control/methods/conversion.h"
#include "toolkit/core/blob.h"

namespace vela {

/// The bits that the methods read themselves. The others go to the layers below.
enum VelaFlags : int {
    kFlagSignBase64 = 0x2 | 0x2000,  ///< Either bit will do.
    kFlagFile = 0x20,
    kFlagBase64 = 0x1000,  ///< Not for a method that opens a signing session: there it is kFlagNoLogin.
    kFlagHex = 0x01000000,
};

enum class DataForm {
    kFile,
    kHex,           ///< kBadHex for an odd length too.
    kHexPairs,      ///< An odd last digit is ignored.
    kBase64,        ///< Bare, or in PEM armour.
    kCipherBase64,  ///< The same, and kBadBase64 for broken armour too.
    kText,
};

struct FormFlag {
    int bits;
    DataForm form;
};

/// The first of the forms that has one of its bits in `flags`; else kText.
DataForm chooseForm(int flags, std::initializer_list<FormFlag> forms);

/// The bytes that a data argument stands for.
class DataArgument {
public:
    /// Fails as exactText, the decoder or the file reader does. A path is not converted.
    int read(unsigned codePage, BSTR argument, DataForm form);

    ByteView bytes() const { return decoded_.data ? decoded_.bytes() : bytesOf(text_); }
    const std::uint8_t* data() const { return bytes().data(); }
    int length() const { return lengthOf(bytes()); }

private:
    std::string text_;
    OwnedBlob decoded_;
};

/// Delivers decrypted bytes as hex with kFlagHex, else as base64 with kFlagBase64, else as text.
int deliverClear(unsigned codePage, ByteView bytes, int flags, BSTR* result);

}  // namespace vela
