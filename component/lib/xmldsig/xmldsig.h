// The XML signature engine: signing templates in one pass or two, making Signatures, parsing and verifying.
//
// XML texts are bytes in the code page that their declaration names. A handle that is handed out is the
// caller's, for XmlDsig_Release; on failure there is none, and a document that was being signed is spoilt.
// Threads may work at once on handles of their own. The engine leaves libxml2's settings as it finds them.
#pragma once

#include "xmldsig/model/model.h"

namespace vela {

/// For XmlDsig_NewDocument: only the References whose DigestValue is empty are digested.
inline constexpr int kDsigKeepDigestValues = 0x08000000;
/// For XmlDsig_GetSignatureFields: XmlDsig_Verify will check the SignatureValue alone.
inline constexpr int kDsigSkipReferences = 0x08000000;

/// Loads a text; a `length` of -1 means up to its NUL. kUnknownCodePage or kXmlError when it does not load.
int XmlDsig_NewDocument(int length, const char* text, int flags, DsigHandle** out);

// Signing. Each of these hands out a signature context, which holds the resulting text. `id` names a
// Signature of the document (kNotFound); References and Objects are added to its own, and a KeyInfo replaces
// its own.

/// Fills in the DigestValues and the SignatureValue.
int XmlDsig_SignTemplate(const char* id, DsigHandle* document, int referenceCount, DsigHandleArray references,
                         DsigHandle* keyInfo, int objectCount, DsigHandleArray objects, int sourceCount,
                         DsigHandleArray sources, const DsigCryptoCallbacks* callbacks, DsigHandle** out);

/// The first of two phases: the DigestValues alone. It needs only the `free` and `digest` slots.
int XmlDsig_CalcTemplateDigest(const char* id, DsigHandle* document, int referenceCount,
                               DsigHandleArray references, int objectCount, DsigHandleArray objects,
                               int sourceCount, DsigHandleArray sources, const DsigCryptoCallbacks* callbacks,
                               DsigHandle** out);

/// The second phase: signs SignedInfo as it stands. Only a Reference that depends on the KeyInfo that it has
/// just written is digested anew; one into what that replaced is kNotFound. Every other digest, of SignedInfo
/// and of the Manifests, is made again first, and one that differs from its DigestValue, or a DigestValue
/// that is empty or no base64, is kDigestMismatch before anything is signed. Data outside the document cannot
/// be reached here, and its DigestValue need only be base64.
int XmlDsig_SignTemplateDigest(const char* id, DsigHandle* document, DsigHandle* keyInfo,
                               const DsigCryptoCallbacks* callbacks, DsigHandle** out);

// The second phase for an outside signer. Each checks the digests as XmlDsig_SignTemplateDigest does, and so
// needs the `free` and `digest` slots.

/// The UTF-8 bytes to sign, in a block for utilFree...
int XmlDsig_GetCanonicalSignedInfo(const char* id, DsigHandle* document, const DsigCryptoCallbacks* callbacks,
                                   char** out, int* outLength);

/// ...and the base64 text of the signature, which is written unchecked.
int XmlDsig_SetSignatureValue(const char* id, DsigHandle* document, DsigHandle* keyInfo,
                              const DsigCryptoCallbacks* callbacks, const char* signatureValue,
                              DsigHandle** out);

/// Builds a new Signature and signs it. It ends the document of the first data source when a Reference points
/// into one, and is a document of its own otherwise.
int XmlDsig_CreateSignature(const char* id, int canonicalization, int signatureMethod, int referenceCount,
                            DsigHandleArray references, DsigHandle* keyInfo, int objectCount,
                            DsigHandleArray objects, int sourceCount, DsigHandleArray sources,
                            const DsigCryptoCallbacks* callbacks, DsigHandle** out);

/// An older scheme, which is not XML-Signature: it digests the first Reference alone, and signs that digest.
int XmlDsig_SignTemplateByResolver(const char* id, DsigHandle* document, int referenceCount,
                                   DsigHandleArray references, DsigHandle* keyInfo, int objectCount,
                                   DsigHandleArray objects, int sourceCount, DsigHandleArray sources,
                                   const DsigCryptoCallbacks* callbacks, DsigHandle** out);

/// What XmlDsig_SignTemplate, given these data sources and a KeyInfo that has no Ids, would refuse the
/// document for whatever the data and the callbacks: the Signature's Id, its grammar and algorithms, the
/// document's other Signatures, and a Reference that it digests anew and that names no element or several,
/// covers its own DigestValue or the SignatureValue, has a Transform that is not applied, or that no source
/// would take. It makes no digest, reads no data, and leaves the document as it is.
int XmlDsig_CheckTemplate(const char* id, DsigHandle* document, int sourceCount, DsigHandleArray sources);

/// What XmlDsig_SignTemplateDigest, given a KeyInfo that has no Ids, would refuse the document for before it
/// asks the callbacks to sign: the same, and kDigestMismatch for a digest that it keeps and that does not
/// hold. Only the `digest` slot is used. It leaves the document as it is.
int XmlDsig_CheckTemplateDigest(const char* id, DsigHandle* document, const DsigCryptoCallbacks* callbacks);

/// Lends the context's document as text, with CR LF line ends.
int XmlDsig_GetSignedXml(DsigHandle* context, const char** out);

// Parsing. A Signature inside another is not counted.

int XmlDsig_CountSignatures(const char* text, int* count);

/// `position` counts from 1; kBadArgument when there is no such Signature.
int XmlDsig_ParseSignatureAt(const char* text, int position, DsigHandle** out);

/// The array is for utilFree, after each context is released. The contexts share one document, and so one
/// thread. kNotFound when there is no Signature.
int XmlDsig_ParseAllSignatures(const char* text, int* count, DsigHandle*** out);

/// The Signature that has, or holds an element that has, this Id; else kNotFound.
int XmlDsig_ParseSignatureById(const char* text, const char* id, DsigHandle** out);

/// A getter, like those of the elements.
int XmlDsig_GetSignatureFields(DsigHandle* context, int flags, const char** id, int* canonicalization,
                               int* signatureMethod, const char** signatureValue, int* referenceCount,
                               DsigHandleArray* references, DsigHandle** keyInfo, int* objectCount,
                               DsigHandleArray* objects);

/// The text without its Signatures, in a block for std::free.
int XmlDsig_GetDocumentXml(const char* text, char** out);

// Verifying. Each comparison that fails is tried again without the white space between tags.

struct DsigVerifyReport {
    int failedReference;  ///< The position, from 1, of the last Reference that failed; else untouched.
    int* results;         ///< A code for each Reference, for std::free; NULL when none was checked.
};

/// Checks the References of SignedInfo, then the SignatureValue: kDigestMismatch, kSignatureInvalid. Whose
/// key it is, and whether to trust it, is the `verify` slot's business. `report` may be NULL.
int XmlDsig_Verify(DsigHandle* context, int sourceCount, DsigHandleArray sources, int directoryCount,
                   const char* const* directories, const DsigCryptoCallbacks* callbacks,
                   DsigVerifyReport* report);

/// Checks one Reference, such as one of a Manifest, against what the data sources hold.
int XmlDsig_CheckReferenceDigest(const DsigHandle* reference, int sourceCount, DsigHandleArray sources,
                                 const DsigCryptoCallbacks* callbacks);

// The thread and the module.

/// Enter and leave COM, which only a data source of kind kDsigSourceHttp needs.
int XmlDsig_Initialize();
void XmlDsig_Uninitialize();

// At unload the module calls nothing: the engine keeps nothing between calls, and libxml2 frees its own
// state, that of every thread included, from the DLL's atexit list. xmlDllMain is not needed.

}  // namespace vela
