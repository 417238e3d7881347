// The elements of XML-Signature as counted handles.
//
// A constructor copies its texts, takes a reference of its own to each child, and hands out a handle for
// XmlDsig_Release. A list is a count and an array; an entry of the wrong type is kWrongHandleType.
// A getter lends what stays the handle's. Its outputs may be NULL; it clears them all, and then gives
// kWrongHandleType for a NULL handle or one of another type.
// A text may be NULL, which differs from an empty one. Ids, Reference URIs and directories are UTF-8, other
// texts in the ANSI code page. A handle, with all that it leads to, is for one thread at a time.
#pragma once

#include "support/owned.h"
#include "xmldsig/model/codes.h"

namespace vela {

struct DsigHandle;

using DsigHandleArray = DsigHandle* const*;

/// Gives up one reference. NULL does nothing.
int XmlDsig_Release(DsigHandle* handle);

using DsigPtr = Owned<DsigHandle, XmlDsig_Release>;

/// Where the URIs of References are resolved. With an empty `baseUri` a URI names a file, which is looked for
/// in each directory and then as it is. The directories are borrowed, and must outlive the handle.
int XmlDsig_NewDataSource(int kind, const char* baseUri, const char* documentText, int directoryCount,
                          const char* const* directories, DsigHandle** out);

// References.

int XmlDsig_NewTransform(int algorithm, const char* parameter, DsigHandle** out);
int XmlDsig_GetTransform(const DsigHandle* handle, int* algorithm, const char** parameter);

int XmlDsig_NewReference(const char* id, int type, const char* uri, int digestMethod, int transformCount,
                         DsigHandleArray transforms, DsigHandle** out);
int XmlDsig_GetReference(const DsigHandle* handle, const char** id, int* type, int* digestMethod,
                         const char** digestValue, const char** uri, int* transformCount,
                         DsigHandleArray* transforms);

// Objects.

int XmlDsig_NewManifest(const char* id, int count, DsigHandleArray references, DsigHandle** out);
int XmlDsig_GetManifest(const DsigHandle* handle, const char** id, int* count, DsigHandleArray* references);

int XmlDsig_NewSignatureProperty(const char* id, const char* target, const char* content, DsigHandle** out);
int XmlDsig_GetSignatureProperty(const DsigHandle* handle, const char** id, const char** target,
                                 const char** content);

int XmlDsig_NewSignatureProperties(const char* id, int count, DsigHandleArray properties, DsigHandle** out);
int XmlDsig_GetSignatureProperties(const DsigHandle* handle, const char** id, int* count,
                                   DsigHandleArray* properties);

/// Here and below, the unnamed arguments are reserved: ignored, or only cleared.
/// `content` is parsed in when it is XML. A Manifest in it is refused where the Object is written
/// (kXmlError), as only the Manifests of the handles are digested.
int XmlDsig_NewObject(const char* id, const char*, const char*, const char* content, int propertiesCount,
                      DsigHandleArray properties, int manifestCount, DsigHandleArray manifests,
                      DsigHandle** out);
int XmlDsig_GetObject(const DsigHandle* handle, const char** id, const char**, const char**,
                      int* propertiesCount, DsigHandleArray* properties, int* manifestCount,
                      DsigHandleArray* manifests, const char** content);

// Key information.

int XmlDsig_NewKeyInfo(const char* id, int keyNameCount, DsigHandleArray keyNames, int keyValueCount,
                       DsigHandleArray keyValues, int retrievalMethodCount, DsigHandleArray retrievalMethods,
                       int x509DataCount, DsigHandleArray x509Data, const char*, const char*, const char*,
                       DsigHandle** out);
int XmlDsig_GetKeyInfo(const DsigHandle* handle, const char** id, int* keyNameCount,
                       DsigHandleArray* keyNames, int* keyValueCount, DsigHandleArray* keyValues,
                       int* retrievalMethodCount, DsigHandleArray* retrievalMethods, int* x509DataCount,
                       DsigHandleArray* x509Data, const char**, const char**, const char**);

int XmlDsig_NewKeyName(const char* name, DsigHandle** out);
int XmlDsig_GetKeyName(const DsigHandle* handle, const char** name);

int XmlDsig_NewRetrievalMethod(const char* uri, int type, int transformCount, DsigHandleArray transforms,
                               DsigHandle** out);
int XmlDsig_GetRetrievalMethod(const DsigHandle* handle, const char** uri, int* type, int* transformCount,
                               DsigHandleArray* transforms);

int XmlDsig_NewKeyValue(int count, DsigHandleArray rsaKeyValues, const char*, const char*, const char*,
                        DsigHandle** out);
int XmlDsig_GetKeyValue(const DsigHandle* handle, int* count, DsigHandleArray* rsaKeyValues, const char**,
                        const char**, const char**);

int XmlDsig_NewRsaKeyValue(const char* modulus, const char* exponent, DsigHandle** out);
int XmlDsig_GetRsaKeyValue(const DsigHandle* handle, const char** modulus, const char** exponent);

int XmlDsig_NewX509Data(int issuerSerialCount, DsigHandleArray issuerSerials, int itemCount,
                        DsigHandleArray items, DsigHandle** out);
int XmlDsig_GetX509Data(const DsigHandle* handle, int* issuerSerialCount, DsigHandleArray* issuerSerials,
                        int* itemCount, DsigHandleArray* items);

int XmlDsig_NewX509IssuerSerial(const char* issuerName, const char* serialNumber, DsigHandle** out);
int XmlDsig_GetX509IssuerSerial(const DsigHandle* handle, const char** issuerName, const char** serialNumber);

/// The text of an SKI, a certificate or a CRL is base64; any other is refused where the item is written
/// (kXmlError), as a verifier refuses the Signature then.
int XmlDsig_NewX509Item(int kind, const char* text, DsigHandle** out);
int XmlDsig_GetX509Item(const DsigHandle* handle, int* kind, const char** text);

}  // namespace vela
