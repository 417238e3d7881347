/*
 * Opens a session to a card through the fault module and fills the card with objects for the
 * PKCS#11 tests. `Connection` loads the module before it opens the session and closes them in the
 * opposite order. A test that needs private objects calls `logIn` first. `named` only fills in a
 * record to search with, while `read` passes such a record to the token to be completed. The
 * specific helpers for data, certificates and secret keys hand their own attributes to `create`,
 * which adds the common ones and calls Cryptoki directly.
 */
#include "pkcs11/card_fixture.h"

namespace vela::test {

Connection::Connection() {
    require(QXXP11_MTInit(&module, rig::Faults::modulePath().c_str()));
    require(QXXP11_SessionOpen(&module, &session));
}

Connection::~Connection() {
    QXXP11_SessionClose(&session);
    QXXP11_Final(&module);
}

void CardFixture::logIn() {
    require(QXXP11_Login(session_, rig::Card::kPin));
}

QXXP11_Object CardFixture::named(QXXP11_ObjectKind kind, const std::string& label) {
    QXXP11_Object object;
    object.label = label;
    object.kind = kind;
    object.isPrivate = kind == kObjectPrivateKey;
    return object;
}

QXXP11_Object CardFixture::read(QXXP11_ObjectKind kind, const std::string& label) {
    QXXP11_Object object = named(kind, label);
    require(QXXP11_ReadObject(session_, &object));
    return object;
}

void CardFixture::create(CK_OBJECT_CLASS objectClass, std::string_view label,
                         std::vector<CK_ATTRIBUTE> attributes) {
    // A `CK_ATTRIBUTE` holds a pointer to its value and no copy. `objectClass`, the label and the
    // callers' values must therefore live until `C_CreateObject` has returned.
    attributes.insert(attributes.end(),
                      {numberAttribute(CKA_CLASS, &objectClass), flagAttribute(CKA_TOKEN, true),
                       flagAttribute(CKA_PRIVATE, false), bytesAttribute(CKA_LABEL, bytesOf(label))});
    CK_OBJECT_HANDLE handle = CK_INVALID_HANDLE;
    require(
        call(*session_, &CK_FUNCTION_LIST::C_CreateObject, attributes.data(), countOf(attributes), &handle));
}

void CardFixture::createData(std::string_view label, std::string_view value) {
    create(CKO_DATA, label, {bytesAttribute(CKA_VALUE, bytesOf(value))});
}

void CardFixture::createCertificate(std::string_view label, std::string_view value) {
    const CK_CERTIFICATE_TYPE type = CKC_X_509;
    create(CKO_CERTIFICATE, label,
           {numberAttribute(CKA_CERTIFICATE_TYPE, &type), bytesAttribute(CKA_SUBJECT, bytesOf("subject")),
            bytesAttribute(CKA_VALUE, bytesOf(value))});
}

void CardFixture::createSecretKey(std::string_view label, CK_KEY_TYPE type, std::string_view value,
                                  bool sensitive) {
    create(CKO_SECRET_KEY, label,
           {numberAttribute(CKA_KEY_TYPE, &type), bytesAttribute(CKA_ID, bytesOf("id")),
            bytesAttribute(CKA_VALUE, bytesOf(value)), flagAttribute(CKA_SENSITIVE, sensitive),
            flagAttribute(CKA_EXTRACTABLE, true)});
}

}  // namespace vela::test
