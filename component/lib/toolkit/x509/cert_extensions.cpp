/*
 * Looks up certificate extensions by name and copies out what they hold: a parsed value, the text
 * of a UTF8String, or one subject directory attribute. Each public function runs inside readCert
 * and narrows the certificate's extensions to one type through extensionsOf. Two of them go
 * through readEach, where a later extension replaces the result of an earlier one, while
 * QXXCrypt_CertGetUnknownExtension stops at the first that decodes.
 */
#include "toolkit/x509/cert_extensions.h"

#include "toolkit/core/asn1_values.h"
#include "toolkit/core/der.h"
#include "toolkit/core/oid.h"
#include "toolkit/core/setup.h"

namespace vela {
namespace {

using AttributePtr = Owned<X509_ATTRIBUTE, X509_ATTRIBUTE_free>;

void freeSequence(ASN1_SEQUENCE_ANY* sequence) {
    sk_ASN1_TYPE_pop_free(sequence, ASN1_TYPE_free);
}

// Filters a copied list, so the certificate keeps its own. The pointers still belong to the
// certificate: they must not be freed, nor used after it.
std::vector<X509_EXTENSION*> extensionsOf(const X509* cert, const ASN1_OBJECT* type) {
    auto extensions = itemsOf<X509_EXTENSION>(X509_get0_extensions(cert));
    std::erase_if(extensions, [&](X509_EXTENSION* extension) {
        return OBJ_cmp(X509_EXTENSION_get_object(extension), type) != 0;
    });
    return extensions;
}

/// The result of reading the last extension of that name; kCallFailed ends the reading early.
template <class Reader>
int readEach(const X509* cert, const char* name, Reader reader) {
    const OidPtr type = oidFromText(name);
    if (!type) return kBadArgument;
    // Stands when the certificate has no extension of the type. Otherwise each pass overwrites it:
    // kOk from the first of two and kNotFound from the second give kNotFound.
    int result = kNotFound;
    for (X509_EXTENSION* extension : extensionsOf(cert, type.get())) {
        result = reader(extension);
        if (result == kCallFailed) break;
    }
    return result;
}

ByteView valueOf(X509_EXTENSION* extension) {
    return stringBytes(X509_EXTENSION_get_data(extension));
}

// Decodes in two steps: the value as a sequence of elements of any type, then each element as an
// attribute. One bad element fails the whole call, though attributes read before it stay in the
// vector.
int decodeAttributes(ByteView der, std::vector<AttributePtr>& attributes) {
    const auto sequence = decodeDer<Owned<ASN1_SEQUENCE_ANY, freeSequence>>(der, d2i_ASN1_SEQUENCE_ANY);
    if (!sequence) return kCallFailed;
    for (const ASN1_TYPE* element : itemsOf<ASN1_TYPE>(sequence.get())) {
        AttributePtr attribute{
            static_cast<X509_ATTRIBUTE*>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(X509_ATTRIBUTE), element))};
        if (!attribute) return kCallFailed;
        attributes.push_back(std::move(attribute));
    }
    return kOk;
}

int readOidField(const ASN1_OBJECT* oid, std::string& field) {
    field = oidDotted(oid);
    // Cut to fit, it would be another identifier.
    if (field.empty() || lengthOf(field) >= kOidFieldSize) return kMalformedData;
    field.resize(kOidFieldSize);
    return kOk;
}

int qxxCrypt_GetSubjectDirectoryAttr(X509_EXTENSION* extension, const char* name, std::string& out) {
    const OidPtr type = oidFromText(name);
    // Unlike an unknown extension name, which is kBadArgument, this is kCallFailed, and so ends
    // the loop of readEach.
    if (!type) return kCallFailed;
    std::vector<AttributePtr> attributes;
    QX_TRY(decodeAttributes(valueOf(extension), attributes));
    for (const AttributePtr& attribute : attributes) {
        if (OBJ_cmp(X509_ATTRIBUTE_get0_object(attribute.get()), type.get()) != 0) continue;
        const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute.get(), 0);
        // The attribute is there, but its set of values is empty.
        if (!value) return kNotFound;
        if (value->type == V_ASN1_OBJECT) return readOidField(value->value.object, out);
        const bool isText = value->type == V_ASN1_UTF8STRING || value->type == V_ASN1_PRINTABLESTRING;
        out = textOf(isText ? stringBytes(value->value.asn1_string) : valueOf(extension));
        return kOk;
    }
    return kNotFound;
}

}  // namespace

int QXXCrypt_CertGetExtension(const QXXCryptHandle* hCert, const char* name, int /*reserved*/,
                              QXXCryptAttrList* list, int* critical) {
    return readCert(hCert, list, [&](const X509* cert) {
        Attr content;
        QX_TRY(readCertExtension(cert, name, content, critical));
        return writeAttrList(*list, content);
    });
}

int readCertExtension(const X509* cert, const char* name, Attr& out, int* critical) {
    return readEach(cert, name,
                    [&](X509_EXTENSION* extension) { return readExtension(extension, out, critical); });
}

int QXXCrypt_CertGetUnknownExtension(const QXXCryptHandle* hCert, const char* name, int /*reserved*/,
                                     QXXCryptBlob* out) {
    return readCert(hCert, out, [&](const X509* cert) {
        QXXCrypt_Init();
        const OidPtr type = oidFromText(name);
        if (!type) return kBadArgument;
        for (X509_EXTENSION* extension : extensionsOf(cert, type.get())) {
            using TextPtr = Owned<ASN1_UTF8STRING, ASN1_UTF8STRING_free>;
            // An extension whose value is no UTF8String is passed over; if none decodes, the
            // result is the same kNotFound as for no extension.
            const auto text = decodeDer<TextPtr>(valueOf(extension), d2i_ASN1_UTF8STRING);
            if (text) return writeBlob(*out, stringBytes(text.get()));
        }
        return kNotFound;
    });
}

int QXXCrypt_CertGetSubjectDirectoryAttrs(const QXXCryptHandle* hCert, const char* attribute,
                                          int /*reserved*/, QXXCryptBlob* out) {
    return readCert(hCert, out, [&](const X509* cert) {
        QXXCrypt_Init();
        std::string value;
        QX_TRY(readEach(cert, "subjectDirectoryAttributes", [&](X509_EXTENSION* extension) {
            return qxxCrypt_GetSubjectDirectoryAttr(extension, attribute, value);
        }));
        // Reached only if the last extension read gave kOk, so a value found in an earlier one is
        // dropped when a later one fails.
        return qxxCrypt_SetBlob(*out, bytesOf(value));
    });
}

}  // namespace vela
