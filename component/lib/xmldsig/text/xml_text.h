// XML as text, outside any parser: its code page, and its DOCTYPE.
//
// A template that comes as UTF-16 goes through XmlText_GetCodePageW from its declaration on, and
// encodeXmlTemplate. Then, as for one that comes as bytes:
// XmlText_StripDoctype, XmlText_GetCodePage of the stripped text, the signing, XmlText_RestoreDoctype.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "support/owned.h"
#include "xmldsig/model/codes.h"

namespace vela {

/// A text in a block of the runtime's heap.
using RuntimeText = Owned<char, std::free>;

/// Hands out the two texts as one, in a block for std::free; kOutOfMemory.
int joinIntoRuntimeText(std::string_view first, std::string_view second, char** out);

inline constexpr int kNoCodePage = -1;

/// The code page that the XML declaration names: UTF-8 when there is no name, Big5 for an unknown one.
/// kNoCodePage for NULL, an empty name, or a declaration of more than 127 characters.
int XmlText_GetCodePage(const char* text);
int XmlText_GetCodePageW(const char16_t* text);
int declaredCodePage(std::string_view text);

/// The encoding's name in the declaration at the start of the text: "utf-8" when it names none; nothing when
/// declaredCodePage gives kNoCodePage.
std::optional<std::string_view> declaredEncoding(std::string_view text);

/// Whether a parser reads the text, in the encoding that it declares, as the characters that the engine reads
/// in declaredCodePage: it declares UTF-8, GB2312 or a name of Big5, or it is ASCII alone and declares an
/// encoding that keeps ASCII as it is. A name that parsers do not know is read by none of them.
bool readsAsDeclared(std::string_view text);

/// Whether the text declares an encoding that the engine reads as a parser does only where the text is ASCII.
bool declaresAsciiOnly(std::string_view text);

/// The text from its XML declaration on, past the text and comments before it.
std::u16string_view wideFromDeclaration(std::u16string_view text);

/// A text that begins at its XML declaration, as bytes in `codePage`, which that declaration names. A
/// character that the encoding lacks becomes a character reference. kUnwritableCharacter for one in a name, a
/// comment or a processing instruction, for half a surrogate pair, and for kNoCodePage.
int encodeXmlTemplate(std::u16string_view text, int codePage, std::string& out);
/// The same for the text from its XML declaration on, with the code page that the declaration names.
int encodeXmlTemplate(std::u16string_view text, std::string& out);

/// The text from its XML declaration on, without the DOCTYPE of its prolog, in a block for std::free.
/// A DOCTYPE that may declare attributes stays: a verifier will apply their defaults, so the signer must too.
/// So does one that is not well-formed or names an external parameter entity, for the parser to refuse as the
/// verifier's parser does, one beyond ASCII where only ASCII reads as declared (see readsAsDeclared), and one
/// that follows a comment.
/// kXmlError for a NUL inside the text, which would hide what follows it, and for a DOCTYPE whose bytes are
/// not valid in the encoding.
int XmlText_StripDoctype(const char* text, int length, char** out);

/// The signed text behind the prolog of the unsigned one, in a block for std::free, if that has a DOCTYPE and
/// the two differ in nothing else; otherwise the signed text as it is.
int XmlText_RestoreDoctype(const char* unsignedText, int length, const char* signedText, char** out);

/// The digest of a file, in a buffer for the table's `free` slot. kFileNotFound, or kUnusableFile for one
/// that is empty or does not open.
int XmlText_ReadFileToCallback(const char16_t* path, const DsigCryptoCallbacks* callbacks, int digestMethod,
                               void* reserved, std::uint8_t** digest, int* digestLength);

}  // namespace vela
