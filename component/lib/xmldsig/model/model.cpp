/*
 * Builds, reads and releases the handles behind the flat XmlDsig_ functions. A constructor passes
 * construct a function that copies the arguments into a fresh object, and the caller gets the
 * handle only if that function succeeds. Child handles enter through HandleList::add, which checks
 * their type and takes a reference. A getter clears its outputs before it calls inspect; the order
 * matters, since inspect returns early for a wrong handle and lend writes nothing for a text that
 * is not set.
 */
#include "xmldsig/model/model.h"

#include "xmldsig/model/elements.h"

namespace vela {

// A handle starts with a count of 1, and a list that takes it adds 1. A transform put into a
// reference therefore has 2: the caller's release leaves 1, and the end of the reference brings it
// to 0. So a caller may release the children as soon as the parent is made.
int XmlDsig_Release(DsigHandle* handle) {
    if (!handle) return kOk;
    // The tags run without a gap from 1 to 17. A type added after kDsigDocument would fall outside
    // this test, and its handles would be refused here and stay allocated, so the bound has to
    // move with the enum.
    if (handle->tag < kDsigTransform || handle->tag > kDsigDocument) return kWrongHandleType;
    // The destructor is virtual, so the lists of the actual type are destroyed too, and release
    // their entries through this function.
    if (--handle->referenceCount == 0) delete handle;
    return kOk;
}

int XmlDsig_NewDataSource(int kind, const char* baseUri, const char* documentText, int directoryCount,
                          const char* const* directories, DsigHandle** out) {
    return construct<DsigDataSource>(out, [&](auto& made) {
        made.kind = kind;
        made.baseUri = optionalText(baseUri);
        made.documentText = optionalText(documentText);
        // A NULL array or a count of zero or less means no directories and is no error, whereas a
        // list of handles gives kBadArgument for a range that isRange refuses.
        if (directories && directoryCount > 0) made.directories = {directories, directories + directoryCount};
        return kOk;
    });
}

// The algorithm is stored without a look at kTransforms, so kOk does not show that the code has an
// identifier.
int XmlDsig_NewTransform(int algorithm, const char* parameter, DsigHandle** out) {
    return construct<DsigTransform>(out, [&](auto& made) {
        made.algorithm = algorithm;
        made.parameter = optionalText(parameter);
        return kOk;
    });
}

int XmlDsig_GetTransform(const DsigHandle* handle, int* algorithm, const char** parameter) {
    // For a transform without a parameter, the NULL that the caller sees comes from this call, as
    // lend then leaves the output alone. An empty parameter gives a pointer to an empty string
    // instead.
    clearOutputs(algorithm, parameter);
    return inspect<DsigTransform>(handle, [&](const auto& held) {
        lend(held.algorithm, algorithm);
        lend(held.parameter, parameter);
    });
}

// There is no argument for the digest value; dsigReadReferences fills that field when it parses a
// document.
int XmlDsig_NewReference(const char* id, int type, const char* uri, int digestMethod, int transformCount,
                         DsigHandleArray transforms, DsigHandle** out) {
    return construct<DsigReference>(out, [&](auto& made) {
        made.id = optionalText(id);
        made.type = type;
        made.uri = optionalText(uri);
        made.digestMethod = digestMethod;
        // The result of the list becomes that of the constructor. If the last of three transforms
        // has the wrong type, the two already added are released with the unfinished reference,
        // and the caller gets kWrongHandleType and a NULL handle.
        return made.transforms.add(transformCount, transforms);
    });
}

int XmlDsig_GetReference(const DsigHandle* handle, const char** id, int* type, int* digestMethod,
                         const char** digestValue, const char** uri, int* transformCount,
                         DsigHandleArray* transforms) {
    clearOutputs(id, type, digestMethod, digestValue, uri, transformCount, transforms);
    return inspect<DsigReference>(handle, [&](const auto& held) {
        lend(held.id, id);
        lend(held.type, type);
        lend(held.uri, uri);
        lend(held.digestMethod, digestMethod);
        lend(held.digestValue, digestValue);
        // An empty list gives a count of 0 and a NULL array. Otherwise the array is the list's own
        // storage: it is valid only as long as this handle, and the caller holds no reference to
        // its entries.
        lend(held.transforms, transformCount, transforms);
    });
}

int XmlDsig_NewManifest(const char* id, int count, DsigHandleArray references, DsigHandle** out) {
    return construct<DsigManifest>(out, [&](auto& made) {
        made.id = optionalText(id);
        // A reference that is given twice is entered twice and counted for each entry, so its
        // count goes from 1 to 3.
        return made.references.add(count, references);
    });
}

int XmlDsig_GetManifest(const DsigHandle* handle, const char** id, int* count, DsigHandleArray* references) {
    clearOutputs(id, count, references);
    return inspect<DsigManifest>(handle, [&](const auto& held) {
        lend(held.id, id);
        lend(held.references, count, references);
    });
}

int XmlDsig_NewSignatureProperty(const char* id, const char* target, const char* content, DsigHandle** out) {
    return construct<DsigSignatureProperty>(out, [&](auto& made) {
        made.id = optionalText(id);
        made.target = optionalText(target);
        made.content = optionalText(content);
        return kOk;
    });
}

int XmlDsig_GetSignatureProperty(const DsigHandle* handle, const char** id, const char** target,
                                 const char** content) {
    clearOutputs(id, target, content);
    return inspect<DsigSignatureProperty>(handle, [&](const auto& held) {
        lend(held.id, id);
        lend(held.target, target);
        lend(held.content, content);
    });
}

int XmlDsig_NewSignatureProperties(const char* id, int count, DsigHandleArray properties, DsigHandle** out) {
    return construct<DsigSignatureProperties>(out, [&](auto& made) {
        made.id = optionalText(id);
        // Only DsigSignatureProperty handles pass the check of the tag; a DsigSignatureProperties
        // inside another is refused.
        return made.properties.add(count, properties);
    });
}

int XmlDsig_GetSignatureProperties(const DsigHandle* handle, const char** id, int* count,
                                   DsigHandleArray* properties) {
    clearOutputs(id, count, properties);
    return inspect<DsigSignatureProperties>(handle, [&](const auto& held) {
        lend(held.id, id);
        lend(held.properties, count, properties);
    });
}

int XmlDsig_NewObject(const char* id, const char*, const char*, const char* content, int propertiesCount,
                      DsigHandleArray properties, int manifestCount, DsigHandleArray manifests,
                      DsigHandle** out) {
    return construct<DsigObject>(out, [&](auto& made) {
        made.id = optionalText(id);
        made.content = optionalText(content);
        // A failure here ends the fill before the manifests are looked at, and a failure on the
        // next line drops the references already taken to the properties. Either way the caller's
        // children end with the counts they came with.
        QX_TRY(made.properties.add(propertiesCount, properties));
        return made.manifests.add(manifestCount, manifests);
    });
}

int XmlDsig_GetObject(const DsigHandle* handle, const char** id, const char** reserved1,
                      const char** reserved2, int* propertiesCount, DsigHandleArray* properties,
                      int* manifestCount, DsigHandleArray* manifests, const char** content) {
    // reserved1 and reserved2 are written only here, so they are NULL after a success as well.
    clearOutputs(id, reserved1, reserved2, propertiesCount, properties, manifestCount, manifests, content);
    return inspect<DsigObject>(handle, [&](const auto& held) {
        lend(held.id, id);
        lend(held.content, content);
        lend(held.properties, propertiesCount, properties);
        lend(held.manifests, manifestCount, manifests);
    });
}

int XmlDsig_NewKeyInfo(const char* id, int keyNameCount, DsigHandleArray keyNames, int keyValueCount,
                       DsigHandleArray keyValues, int retrievalMethodCount, DsigHandleArray retrievalMethods,
                       int x509DataCount, DsigHandleArray x509Data, const char*, const char*, const char*,
                       DsigHandle** out) {
    return construct<DsigKeyInfo>(out, [&](auto& made) {
        made.id = optionalText(id);
        // Each list accepts its own type only, so key names passed in place of key values give
        // kWrongHandleType. The first list to fail decides the code, and the later ones are not
        // examined.
        QX_TRY(made.keyNames.add(keyNameCount, keyNames));
        QX_TRY(made.keyValues.add(keyValueCount, keyValues));
        QX_TRY(made.retrievalMethods.add(retrievalMethodCount, retrievalMethods));
        return made.x509Data.add(x509DataCount, x509Data);
    });
}

int XmlDsig_GetKeyInfo(const DsigHandle* handle, const char** id, int* keyNameCount,
                       DsigHandleArray* keyNames, int* keyValueCount, DsigHandleArray* keyValues,
                       int* retrievalMethodCount, DsigHandleArray* retrievalMethods, int* x509DataCount,
                       DsigHandleArray* x509Data, const char** reserved1, const char** reserved2,
                       const char** reserved3) {
    clearOutputs(id, keyNameCount, keyNames, keyValueCount, keyValues, retrievalMethodCount, retrievalMethods,
                 x509DataCount, x509Data, reserved1, reserved2, reserved3);
    return inspect<DsigKeyInfo>(handle, [&](const auto& held) {
        lend(held.id, id);
        lend(held.keyNames, keyNameCount, keyNames);
        lend(held.keyValues, keyValueCount, keyValues);
        lend(held.retrievalMethods, retrievalMethodCount, retrievalMethods);
        lend(held.x509Data, x509DataCount, x509Data);
    });
}

int XmlDsig_NewKeyName(const char* name, DsigHandle** out) {
    return construct<DsigKeyName>(out, [&](auto& made) {
        made.name = optionalText(name);
        return kOk;
    });
}

int XmlDsig_GetKeyName(const DsigHandle* handle, const char** name) {
    clearOutputs(name);
    // A key name made from NULL gives kOk and a NULL name, so the result, not the pointer, tells
    // whether the handle was of the right type.
    return inspect<DsigKeyName>(handle, [&](const auto& held) { lend(held.name, name); });
}

int XmlDsig_NewRetrievalMethod(const char* uri, int type, int transformCount, DsigHandleArray transforms,
                               DsigHandle** out) {
    return construct<DsigRetrievalMethod>(out, [&](auto& made) {
        made.uri = optionalText(uri);
        made.type = type;
        return made.transforms.add(transformCount, transforms);
    });
}

int XmlDsig_GetRetrievalMethod(const DsigHandle* handle, const char** uri, int* type, int* transformCount,
                               DsigHandleArray* transforms) {
    clearOutputs(uri, type, transformCount, transforms);
    return inspect<DsigRetrievalMethod>(handle, [&](const auto& held) {
        lend(held.uri, uri);
        lend(held.type, type);
        lend(held.transforms, transformCount, transforms);
    });
}

// The RSA values form a list, so none or several are accepted.
int XmlDsig_NewKeyValue(int count, DsigHandleArray rsaKeyValues, const char*, const char*, const char*,
                        DsigHandle** out) {
    return construct<DsigKeyValue>(out,
                                   [&](auto& made) { return made.rsaKeyValues.add(count, rsaKeyValues); });
}

int XmlDsig_GetKeyValue(const DsigHandle* handle, int* count, DsigHandleArray* rsaKeyValues,
                        const char** reserved1, const char** reserved2, const char** reserved3) {
    clearOutputs(count, rsaKeyValues, reserved1, reserved2, reserved3);
    return inspect<DsigKeyValue>(handle,
                                 [&](const auto& held) { lend(held.rsaKeyValues, count, rsaKeyValues); });
}

// Both texts are kept as they come, without decoding, and either may be NULL.
// dsigReadRsaKeyValues, in contrast, fails when one of the two elements is absent.
int XmlDsig_NewRsaKeyValue(const char* modulus, const char* exponent, DsigHandle** out) {
    return construct<DsigRsaKeyValue>(out, [&](auto& made) {
        made.modulus = optionalText(modulus);
        made.exponent = optionalText(exponent);
        return kOk;
    });
}

int XmlDsig_GetRsaKeyValue(const DsigHandle* handle, const char** modulus, const char** exponent) {
    clearOutputs(modulus, exponent);
    return inspect<DsigRsaKeyValue>(handle, [&](const auto& held) {
        lend(held.modulus, modulus);
        lend(held.exponent, exponent);
    });
}

int XmlDsig_NewX509Data(int issuerSerialCount, DsigHandleArray issuerSerials, int itemCount,
                        DsigHandleArray items, DsigHandle** out) {
    return construct<DsigX509Data>(out, [&](auto& made) {
        QX_TRY(made.issuerSerials.add(issuerSerialCount, issuerSerials));
        // Items of different kinds share one list and stay in the caller's order, each marked by
        // its own kind; those read from a document are grouped by kind.
        return made.items.add(itemCount, items);
    });
}

int XmlDsig_GetX509Data(const DsigHandle* handle, int* issuerSerialCount, DsigHandleArray* issuerSerials,
                        int* itemCount, DsigHandleArray* items) {
    clearOutputs(issuerSerialCount, issuerSerials, itemCount, items);
    return inspect<DsigX509Data>(handle, [&](const auto& held) {
        lend(held.issuerSerials, issuerSerialCount, issuerSerials);
        lend(held.items, itemCount, items);
    });
}

int XmlDsig_NewX509IssuerSerial(const char* issuerName, const char* serialNumber, DsigHandle** out) {
    return construct<DsigX509IssuerSerial>(out, [&](auto& made) {
        made.issuerName = optionalText(issuerName);
        // The serial number stays text, so its length is not bound by an integer type and leading
        // zeros survive.
        made.serialNumber = optionalText(serialNumber);
        return kOk;
    });
}

int XmlDsig_GetX509IssuerSerial(const DsigHandle* handle, const char** issuerName,
                                const char** serialNumber) {
    clearOutputs(issuerName, serialNumber);
    return inspect<DsigX509IssuerSerial>(handle, [&](const auto& held) {
        lend(held.issuerName, issuerName);
        lend(held.serialNumber, serialNumber);
    });
}

int XmlDsig_NewX509Item(int kind, const char* text, DsigHandle** out) {
    return construct<DsigX509Item>(out, [&](auto& made) {
        made.kind = kind;
        made.text = optionalText(text);
        return kOk;
    });
}

int XmlDsig_GetX509Item(const DsigHandle* handle, int* kind, const char** text) {
    // After a refusal the kind is 0, so callers have to go by the result before they use it.
    clearOutputs(kind, text);
    return inspect<DsigX509Item>(handle, [&](const auto& held) {
        lend(held.kind, kind);
        lend(held.text, text);
    });
}

}  // namespace vela
