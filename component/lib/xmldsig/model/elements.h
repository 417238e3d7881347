// The seventeen types of handle.
#pragma once

#include <span>

#include "xmldsig/documents/site.h"
#include "xmldsig/model/handle.h"

namespace vela {

struct DsigTransform : Tagged<kDsigTransform> {
    int algorithm = 0;
    OptionalText parameter;

    // True for 62 and 63; a kDsigBase64 transform (21), for instance, needs no parameter.
    bool takesParameter() const { return algorithm == kDsigXPath || algorithm == kDsigXslt; }
};

// Serves both the references of a signature context and those of a Manifest.
struct DsigReference : Tagged<kDsigReference> {
    OptionalText id;
    int type = kDsigUntyped;
    // Absent and empty must stay apart: in XML Signature an empty URI means the document that
    // holds the Signature, a missing one leaves the data to the application.
    OptionalText uri;
    int digestMethod = 0;
    OptionalText digestValue;
    // The order counts, as each transform works on the output of the one before it.
    HandleList<DsigTransform> transforms;
    /// Set once the Reference is read from a document or written into one.
    DsigDomNode node;
};

struct DsigManifest : Tagged<kDsigManifest> {
    OptionalText id;
    HandleList<DsigReference> references;
};

struct DsigSignatureProperty : Tagged<kDsigSignatureProperty> {
    OptionalText id;
    OptionalText target;
    OptionalText content;
};

struct DsigSignatureProperties : Tagged<kDsigSignatureProperties> {
    OptionalText id;
    HandleList<DsigSignatureProperty> properties;
};

struct DsigObject : Tagged<kDsigObject> {
    OptionalText id;
    OptionalText content;
    HandleList<DsigSignatureProperties> properties;
    HandleList<DsigManifest> manifests;
};

struct DsigKeyName : Tagged<kDsigKeyName> {
    OptionalText name;
};

struct DsigRetrievalMethod : Tagged<kDsigRetrievalMethod> {
    OptionalText uri;
    int type = kDsigRetrieveUntyped;
    HandleList<DsigTransform> transforms;
};

struct DsigRsaKeyValue : Tagged<kDsigRsaKeyValue> {
    OptionalText modulus;
    OptionalText exponent;
};

struct DsigKeyValue : Tagged<kDsigKeyValue> {
    HandleList<DsigRsaKeyValue> rsaKeyValues;
};

struct DsigX509IssuerSerial : Tagged<kDsigX509IssuerSerial> {
    OptionalText issuerName;
    OptionalText serialNumber;
};

// One type for several kinds of item: kind takes a DsigX509ItemKind, whose values start at 111, so
// the initial 0 is none of them.
struct DsigX509Item : Tagged<kDsigX509Item> {
    int kind = 0;
    OptionalText text;
};

struct DsigX509Data : Tagged<kDsigX509Data> {
    HandleList<DsigX509IssuerSerial> issuerSerials;
    HandleList<DsigX509Item> items;
};

// With one list for each kind, the order between kinds is lost: KeyName, X509Data, KeyName become
// two names and one X509Data.
struct DsigKeyInfo : Tagged<kDsigKeyInfo> {
    OptionalText id;
    HandleList<DsigKeyName> keyNames;
    HandleList<DsigKeyValue> keyValues;
    HandleList<DsigRetrievalMethod> retrievalMethods;
    HandleList<DsigX509Data> x509Data;
};

struct DsigDataSource : Tagged<kDsigDataSource> {
    // Compare with kDsigSourceHttp, not with kDsigSourceLocal, since a value such as 1 counts as
    // local too.
    int kind = kDsigSourceLocal;
    OptionalText baseUri;
    OptionalText documentText;
    /// The last file or fragment that was resolved.
    std::string resolvedData;
    // A view only: the array and its strings must outlive their use here.
    std::span<const char* const> directories;
};

using DataSources = HandleList<DsigDataSource>;

struct DsigDocument : Tagged<kDsigDocument> {
    DocumentPtr dom;
};

struct DsigSignatureContext : Tagged<kDsigSignatureContext> {
    OptionalText id;
    int canonicalization = 0;
    int signatureMethod = 0;
    OptionalText signatureValue;
    /// After parsing, it is made only when asked for.
    OptionalText outputXml;
    HandleList<DsigReference> references;
    // A single handle, as a Signature holds at most one KeyInfo.
    Counted<DsigKeyInfo> keyInfo;
    HandleList<DsigObject> objects;
    DataSources sources;
    const DsigCryptoCallbacks* callbacks = nullptr;
    // Its signature points into the tree of its document, so replace both together.
    DsigSite site;
    bool skipsReferences = false;
};

}  // namespace vela
