#include "toolkit/x509/raw_extension.h"

#include <atomic>

#include "support/result.h"
#include "toolkit/core/asn1_values.h"
#include "toolkit/core/oid.h"
#include "toolkit/core/setup.h"
#include "toolkit/x509/extension_builder.h"
#include "toolkit/x509/message_box.h"
#include "toolkit/x509/test_seams.h"

namespace vela {
namespace {

std::atomic<FailureReporter> failureReporter{platform::showMessageBox};

int fail(const char* text) {
    failureReporter.load()(text);
    return kCallFailed;
}

int append(X509_EXTENSIONS*& list, const ASN1_OBJECT* type, ByteView bytes, int critical) {
    const StringPtr value{ASN1_OCTET_STRING_new()};
    if (!value) return fail("error qxxCryptSetExtensionByOID M_ASN1_OCTET_STRING_new");
    if (!ASN1_OCTET_STRING_set(value.get(), bytes.data(), lengthOf(bytes)))
        return fail("ASN1_OCTET_STRING_set == NULL");
    const ExtensionPtr extension{X509_EXTENSION_create_by_OBJ(nullptr, type, critical, value.get())};
    return extension ? appendExtension(list, extension) : fail("X509_EXTENSION_create_by_NID == NULL");
}

}  // namespace

int qxxCryptSetExtensionByOID(X509_EXTENSIONS*& list, const char* oid, const char* value, int critical) {
    if (!oid || !value) return kBadArgument;
    QXXCrypt_Init();
    const OidPtr type = oidFromDotted(oid);
    if (!type) return fail("fail when OBJ_create invalid oid");
    return append(list, type.get(), bytesOf(value), critical);
}

int qxxCryptXSetExtensionByOID(X509_EXTENSIONS*& list, const char* oid, const char* hexValue, int critical) {
    if (!oid || !hexValue) return kBadArgument;
    QXXCrypt_Init();
    Bytes value(textOf(hexValue).size() / 2);
    std::size_t size = 0;
    if (!OPENSSL_hexstr2buf_ex(value.data(), value.size(), &size, hexValue, ':') || size == 0)
        return fail("error qxxCryptSetExtensionByOID string_to_hex");
    value.resize(size);
    return append(list, oidFromDotted(oid).get(), value, critical);
}

void setFailureReporter(FailureReporter reporter) {
    failureReporter = reporter ? reporter : platform::showMessageBox;
}

}  // namespace vela
