/*
 * Reads and lists the objects on a card and compares their details with the files they came from.
 * A caller names an object by label, ID or handle, and the library fills in the rest as a detail
 * that fits the kind. list() and read() give the tests their objects, and faults_ makes single
 * module calls fail or attributes report odd lengths. The common rule is that an object carries a
 * whole detail or none, and that a broken search yields no list.
 */
#include "pkcs11/object.h"

#include <filesystem>
#include <set>

#include "pkcs11/card_fixture.h"
#include "pkcs11/object_list.h"
#include "pkcs11/search.h"
#include "toolkit/helpers.h"

namespace vela::test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// std::monostate is the variant's empty state, so an object that holds it has no detail.
bool hasDetail(const QXXP11_Object& object) {
    return !detailOf<std::monostate>(object);
}

template <class Detail>
const Detail& detail(const QXXP11_Object& object) {
    // Throws when the object holds another kind of detail, which fails the test. The reference
    // points into the object, so a caller with a temporary has to copy the detail or use it within
    // the same expression.
    return std::get<Detail>(object.detail);
}

/// Looks an object up as the flows do: by the ID in a detail, with no label.
template <class Detail>
QXXP11_Object withId(QXXP11_ObjectKind kind, std::uint8_t id) {
    QXXP11_Object object;
    object.kind = kind;
    object.isPrivate = kind == kObjectPrivateKey;
    // The ID is a single byte, as on the card: 2 belongs to "cert2".
    object.detail.emplace<Detail>().id = {id};
    return object;
}

/// The file in which SoftHSM keeps the public object with this value.
std::string fileHolding(const rig::Card& card, std::string_view value) {
    // The token's files lie below the folder of the configuration. The value is searched for in
    // the raw bytes, which works only for objects that are stored unencrypted.
    const auto folder = std::filesystem::path{card.configPath()}.parent_path();
    for (const auto& entry : std::filesystem::recursive_directory_iterator{folder}) {
        const std::string path = entry.path().generic_string();
        if (path.ends_with(".object") && rig::readFile(path).find(value) != std::string::npos) return path;
    }
    return "";
}

class ObjectTest : public CardFixture {
protected:
    using CardFixture::CardFixture;

    QXXP11_ObjectList list(QXXP11_ObjectKind kind, const std::string& label = "") {
        QXXP11_Object filter = named(kind, label);
        // An unknown kind means no filter at all and lists everything. An empty label lists each
        // object of the given kind.
        QXXP11_ObjectList objects;
        require(QXXP11_GetObjectList(session_, kind == kObjectUnknown ? nullptr : &filter, &objects));
        return objects;
    }

    /// "kind label" of each object.
    static std::vector<std::string> names(const QXXP11_ObjectList& objects) {
        std::vector<std::string> result;
        for (const QXXP11_Object& object : objects)
            result.push_back(std::to_string(object.kind) + " " + object.label);
        return result;
    }
};

TEST_F(ObjectTest, ReadsEachKindByLabel) {
    logIn();
    createData("record", "contents");
    createSecretKey("open", CKK_AES, "0123456789abcdef");
    createSecretKey("closed", CKK_AES, "0123456789abcdef", true);

    const auto cert = detail<QXXP11_CertificateDetail>(read(kObjectCertificate, "cert2"));
    EXPECT_EQ(textOf(cert.value), rig::readFile(pki("rsa-enc.der")));
    EXPECT_EQ(textOf(cert.id), "\x02");
    // Names are raw DER, in which the text of the last part stands at the very end.
    EXPECT_THAT(std::string{textOf(cert.subject)}, EndsWith("王小明"));
    EXPECT_THAT(std::string{textOf(cert.issuer)}, EndsWith("Test Root CA"));
    // Also DER: tag 02, length 02, then the number 1004 in hex.
    EXPECT_EQ(toHex(textOf(cert.serialNumber)), "02021004");

    for (const QXXP11_ObjectKind kind : {kObjectPublicKey, kObjectPrivateKey}) {
        // The private key's detail has the same type as the public key's, so one loop serves both.
        const auto key = detail<QXXP11_PublicKeyDetail>(read(kind, "cert1"));
        EXPECT_EQ("Modulus=" + toHex(textOf(key.modulus)) + "\n",
                  openssl("x509 -noout -modulus -in " + pki("rsa.pem")));
        EXPECT_EQ(toHex(textOf(key.publicExponent)), "010001");
        EXPECT_EQ(textOf(key.id), "\x01");
    }
    EXPECT_EQ(textOf(detail<QXXP11_DataDetail>(read(kObjectData, "record")).value), "contents");
    EXPECT_EQ(textOf(detail<QXXP11_SecretKeyDetail>(read(kObjectAesKey, "open")).value), "0123456789abcdef");
    // SoftHSM has no RC4 keys, and a read does not ask for the type.
    for (const QXXP11_ObjectKind kind : {kObjectAesKey, kObjectRc4Key}) {
        const auto closed = detail<QXXP11_SecretKeyDetail>(read(kind, "closed"));
        EXPECT_EQ(textOf(closed.id), "id");
        // A sensitive key keeps its value to itself. The read still succeeds and leaves the value
        // empty.
        EXPECT_TRUE(closed.value.empty());
    }
}

TEST_F(ObjectTest, ReadsByIdAndGetsTheLabelInItsPlace) {
    logIn();
    QXXP11_Object key = withId<QXXP11_PrivateKeyDetail>(kObjectPrivateKey, 2);
    ASSERT_EQ(QXXP11_ReadObject(session_, &key), kOk);
    EXPECT_EQ(key.label, "cert2");
    // The ID was the question and does not come back. The label takes its place in the answer.
    EXPECT_TRUE(detail<QXXP11_PrivateKeyDetail>(key).id.empty());
    EXPECT_EQ(detail<QXXP11_PrivateKeyDetail>(key).modulus.size(), 256u);

    QXXP11_Object cert = withId<QXXP11_CertificateDetail>(kObjectCertificate, 1);
    ASSERT_EQ(QXXP11_ReadObject(session_, &cert), kOk);
    EXPECT_EQ(cert.label, "cert1");

    key = withId<QXXP11_PrivateKeyDetail>(kObjectPrivateKey, 3);
    EXPECT_EQ(QXXP11_ReadObject(session_, &key), kP11NoSuchObject);
}

TEST_F(ObjectTest, SearchesOnlyWithoutAHandleExceptForSecretKeys) {
    createSecretKey("aes", CKK_AES, "0123456789abcdef");
    QXXP11_Object cert = read(kObjectCertificate, "cert1");
    QXXP11_Object secret = read(kObjectAesKey, "aes");
    // A wrong handle on purpose: the read succeeds only if it ignores the handle and searches for
    // the secret key again.
    secret.handle = cert.handle;
    faults_.reset();
    EXPECT_EQ(QXXP11_ReadObject(session_, &cert), kOk);
    // The certificate came with its handle from the first read, so no search is needed.
    EXPECT_EQ(faults_.calls("C_FindObjectsInit"), 0);
    EXPECT_EQ(QXXP11_ReadObject(session_, &secret), kOk);
    EXPECT_NE(secret.handle, cert.handle);
}

TEST_F(ObjectTest, RefusesWhatItCannotReadOrList) {
    createCertificate("cert1", "a second one");
    QXXP11_Object twice = named(kObjectCertificate, "cert1");
    // Two certificates now share the label, and the read refuses to pick one.
    EXPECT_EQ(QXXP11_ReadObject(session_, &twice), kP11SeveralObjects);

    faults_.reset();
    QXXP11_ObjectList objects;
    QXXP11_Object key = named(kObjectPrivateKey, "cert1");
    QXXP11_Object unknown;
    EXPECT_EQ(QXXP11_ReadObject(session_, &key), kP11NotLoggedIn);
    EXPECT_EQ(QXXP11_ReadObject(session_, &unknown), kP11NotSupported);
    // The kind alone demands the login, so clearing this flag changes nothing.
    key.isPrivate = false;
    EXPECT_EQ(QXXP11_GetObjectList(session_, &key, &objects), kP11NotLoggedIn);
    EXPECT_EQ(QXXP11_GetObjectList(session_, &unknown, &objects), kP11NotSupported);
    // All four refusals above were decided before any call reached the module.
    EXPECT_EQ(faults_.calls(), 0);
}

TEST_F(ObjectTest, ListsByFilter) {
    createData("record", "contents");
    createSecretKey("aes", CKK_AES, "0123456789abcdef", true);
    createSecretKey("des3", CKK_DES3, std::string(24, '\x01'));
    createSecretKey("generic", CKK_GENERIC_SECRET, "secret");
    logIn();

    // "generic" is absent, because no object kind stands for that key type. The numbers are the
    // values of the kinds.
    EXPECT_THAT(names(list(kObjectUnknown)),
                UnorderedElementsAre("16 record", "17 cert1", "17 cert2", "18 cert1", "18 cert2", "19 cert1",
                                     "19 cert2", "36 des3", "38 aes"));
    for (const QXXP11_Object& object : list(kObjectUnknown)) {
        EXPECT_TRUE(hasDetail(object)) << object.label;
        EXPECT_EQ(object.isPrivate, object.kind == kObjectPrivateKey);
    }
    EXPECT_THAT(names(list(kObjectCertificate)), UnorderedElementsAre("17 cert1", "17 cert2"));
    EXPECT_THAT(names(list(kObjectPrivateKey, "cert2")), UnorderedElementsAre("19 cert2"));
    EXPECT_TRUE(list(kObjectDesKey).empty());
    EXPECT_EQ(detail<QXXP11_SecretKeyDetail>(list(kObjectDes3Key).at(0)).value.size(), 24u);
    const auto sensitive = detail<QXXP11_SecretKeyDetail>(list(kObjectAesKey).at(0));
    EXPECT_EQ(textOf(sensitive.id), "id");
    // Listing treats a sensitive key as reading does: the ID is there, the value is empty.
    EXPECT_TRUE(sensitive.value.empty());
}

TEST_F(ObjectTest, ListsThreeHundredCertificatesWhole) {
    // SoftHSM takes seconds to create so many, so all but the first are copies of its file, renumbered.
    createCertificate("many", "number 100");
    std::set<std::string> expected{rig::readFile(pki("rsa.der")), rig::readFile(pki("rsa-enc.der")),
                                   "number 100"};
    const std::string path = fileHolding(card_, "number 100");
    // The set starts with 3 values, so the loop adds 297, numbered 101 to 397. All have three
    // digits, so the replaced text keeps its length and the file's stored lengths stay right.
    for (int number = 101; expected.size() < 300; ++number) {
        const std::string value = *expected.insert("number " + std::to_string(number)).first;
        std::string file = rig::readFile(path);
        rig::writeFile(path + std::to_string(number) + ".object",
                       file.replace(file.find("number 100"), value.size(), value));
    }
    // SoftHSM has to start afresh to take in the new files. That ends the fixture's session, so
    // session_ moves to the new connection.
    QXXP11_Final(&connection_.module);
    Connection again;
    session_ = &again.session;

    const QXXP11_ObjectList objects = list(kObjectCertificate);
    std::set<std::string> listed;
    for (const QXXP11_Object& object : objects)
        listed.emplace(textOf(detail<QXXP11_CertificateDetail>(object).value));
    // The count would reveal a certificate listed twice, which the set hides, and the set would
    // reveal a wrong one.
    EXPECT_EQ(objects.size(), 300u);
    EXPECT_EQ(listed, expected);

    CK_OBJECT_HANDLE handles[kSearchBatch];
    CK_ULONG found = 0;
    EXPECT_EQ(QXXP11_FindObject(session_, handles, nullptr, 0, &found), kOk);
    // One search call returns no more than a batch, so the full list above must have come from
    // several.
    EXPECT_EQ(found, kSearchBatch);
}

TEST_F(ObjectTest, KeepsLabelsWithinTheirField) {
    const std::string full(kLabelCapacity, 'x');
    createData(full, "fits");
    createData(full + "x", "does not");
    createData(std::string{"ended"} + '\0', "terminated");
    // The label with one character too many is left out, not cut short. The closing NUL of "ended"
    // is dropped, which leaves 5 characters.
    EXPECT_THAT(names(list(kObjectData)), UnorderedElementsAre("16 " + full, "16 ended"));
    EXPECT_EQ(textOf(detail<QXXP11_DataDetail>(read(kObjectData, full)).value), "fits");

    // The card compares whole labels, and the stored one has 6 bytes with its NUL. The filter
    // matches only once labelsCountNul adds that NUL to its length: 5 + 1 = 6.
    EXPECT_TRUE(list(kObjectData, "ended").empty());
    session_->labelsCountNul = true;
    EXPECT_EQ(list(kObjectData, "ended").at(0).labelLength, 6u);
}

TEST_F(ObjectTest, AListedObjectHasAllOfItsDetailOrNone) {
    // The first question is about the class and the label, the last about the values.
    faults_.fail("C_GetAttributeValue", CKR_DEVICE_ERROR, 1, 1);
    // Without class and label the object cannot be placed, so it is missing from the list.
    EXPECT_TRUE(list(kObjectCertificate, "cert1").empty());
    const std::pair<QXXP11_ObjectKind, int> cases[] = {
        {kObjectCertificate, 2}, {kObjectCertificate, 3}, {kObjectPublicKey, 3}, {kObjectPublicKey, 4}};
    for (const auto& [kind, failingCall] : cases) {
        faults_.fail("C_GetAttributeValue", CKR_DEVICE_ERROR, failingCall, 1);
        const QXXP11_Object object = list(kind, "cert1").at(0);
        EXPECT_EQ(object.kind, kind);
        // When a later question fails, the object stays listed by kind, but a half-filled detail
        // is thrown away.
        EXPECT_FALSE(hasDetail(object));
    }

    faults_.fail("C_FindObjects", CKR_DEVICE_ERROR, 2, 1);
    QXXP11_ObjectList objects;
    EXPECT_EQ(QXXP11_GetObjectList(session_, nullptr, &objects), kP11DeviceError);
    // The first batch had already arrived, yet an error in the search discards it.
    EXPECT_TRUE(objects.empty());
    // Works only if the failed search was closed, because a session allows just one search at a
    // time.
    EXPECT_EQ(list(kObjectCertificate).size(), 2u);
}

TEST_F(ObjectTest, TrustsNoLengthThatTheTokenReports) {
    rig::CardSettings& card = faults_.settings();
    // This value is how a module says that it cannot tell the length. The attribute then counts as
    // empty and the others are kept.
    card.oddLength = CK_UNAVAILABLE_INFORMATION;
    card.oddAttribute = CKA_ISSUER;
    const auto cert = detail<QXXP11_CertificateDetail>(list(kObjectCertificate, "cert1").at(0));
    EXPECT_TRUE(cert.issuer.empty());
    EXPECT_EQ(textOf(cert.value), rig::readFile(pki("rsa.der")));
    card.oddAttribute = CKA_LABEL;
    EXPECT_EQ(list(kObjectCertificate, "cert1").at(0).label, "");

    // A length of nearly 4 GB cannot be allocated. On the label it costs the object its place in
    // the list, on the value only its detail.
    card.oddLength = 0xF0000000;
    EXPECT_TRUE(list(kObjectCertificate).empty());
    card.oddAttribute = CKA_VALUE;
    EXPECT_FALSE(hasDetail(list(kObjectCertificate).at(0)));
    QXXP11_Object object = named(kObjectCertificate, "cert1");
    // A direct read has no list entry to fall back on and returns the error itself.
    EXPECT_EQ(QXXP11_ReadObject(session_, &object), kOutOfMemory);
}

class EcObjectTest : public ObjectTest {
protected:
    EcObjectTest() : ObjectTest("ec256") { logIn(); }
};

TEST_F(EcObjectTest, APrivateKeyGetsItsCurveAndPointFromItsPublicKey) {
    QXXP11_Object byId = withId<QXXP11_PrivateKeyDetail>(kObjectPrivateKey, 1);
    ASSERT_EQ(QXXP11_ReadObject(session_, &byId), kOk);
    // Three ways to the same key, by ID, by label and from a list, must all add the public half.
    for (const QXXP11_Object& key : {byId, read(kObjectPrivateKey, "cert1"), list(kObjectPrivateKey).at(0)}) {
        const auto& ec = detail<QXXP11_PrivateKeyDetail>(key);
        EXPECT_EQ(ec.keyType, CKK_EC);
        // The DER object identifier of the P-256 curve: tag 06, length 08 and 8 bytes.
        EXPECT_EQ(toHex(textOf(ec.ecParams)), "06082A8648CE3D030107");
        ASSERT_EQ(ec.ecPoint.size(), 67u);
        // The first 2 bytes are the DER tag and length around the 65 byte point. The certificate
        // wraps the point differently, so they are cut off before the search.
        EXPECT_THAT(rig::readFile(pki("ec256.der")), HasSubstr(std::string{textOf(ec.ecPoint).substr(2)}));
    }
}

TEST_F(EcObjectTest, AReadThatFailsAtAnyCallLeavesNeitherHandleNorDetail) {
    faults_.reset();
    read(kObjectPrivateKey, "cert1");
    // The successful read above tells how many calls there are, and the card is then pulled at
    // each of them in turn, from the last to the first.
    for (int call = faults_.calls(); call > 0; --call) {
        faults_.pullCardAt(call);
        QXXP11_Object key = withId<QXXP11_PrivateKeyDetail>(kObjectPrivateKey, 1);
        EXPECT_EQ(QXXP11_ReadObject(session_, &key), kP11DeviceRemoved) << call;
        // The handle may have been found before the card went, so a failing read has to take it
        // back.
        EXPECT_EQ(key.handle, CK_INVALID_HANDLE);
        EXPECT_FALSE(hasDetail(key));
    }
}

}  // namespace
}  // namespace vela::test
