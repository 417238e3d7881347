// Signing XML templates with the card. `id` names the Signature, in UTF-8; the text and the result are in the
// encoding that the text declares. The flags are those of QXVELA_SignInit and of XmlDsig_NewDocument.
// A SignatureMethod that does not fit the card's key gives kUnusableKey, a key that is not the
// certificate's kKeyMismatch.
#pragma once

#include <span>
#include <string>

#include "control/flows/token_session.h"
#include "support/heap.h"

namespace vela {

/// Where the files that References name are looked for, in UTF-8.
using ReferenceDirs = std::span<const std::string>;

/// Fills in the DigestValues, the SignatureValue and the KeyInfo, in a session of its own or in a kept one.
/// A session of its own is opened only for a template that XmlDsig_CheckTemplate lets pass, and the second
/// phase's only for one that XmlDsig_CheckTemplateDigest lets pass.
int QXVELA_XMLSignTemplate(const char* id, const char* text, const Pin& pin, int flags,
                           ReferenceDirs directories, UtilBlock<char>& out);
int QXVELA_XMLSignTemplateUpdate(QXXVELA_CONTEXT& context, const char* id, const char* text, int flags,
                                 ReferenceDirs directories, UtilBlock<char>& out);

/// The first of two phases: the DigestValues alone, which need no card.
int QXVELA_XMLCalcTemplateDigest(const char* id, const char* text, ReferenceDirs directories,
                                 UtilBlock<char>& out);

/// The second phase, on the result of the first.
int QXVELA_XMLSignTemplateDigest(const char* id, const char* text, const Pin& pin, int flags,
                                 UtilBlock<char>& out);
int QXVELA_XMLSignTemplateDigestUpdate(QXXVELA_CONTEXT& context, const char* id, const char* text, int flags,
                                       UtilBlock<char>& out);

/// XmlText_GetCodePage and XmlText_GetCodePageW.
int getXMLCodePage(const char* text);
int getXMLCodePageW(const char16_t* text);

}  // namespace vela
