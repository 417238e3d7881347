/*
 * Builds small certificate hierarchies and CRLs, verifies certificates against stores made from
 * them, and pins down which result code each kind of failure gives. authority() and issue() make
 * the parties, storeOf() turns their PEM text into a store, and verify() runs the toolkit on it;
 * CRLs count only with kVerifyWithCrls. A Party pairs a key with a certificate, so pairing those
 * of two parties yields well-formed data with a wrong signature or issuer name. Several CRL tests
 * put the same files to the openssl command as well, so that agreement and deliberate differences
 * both show. The Chain fixture holds the root, middle CA and user that most tests vary.
 */
#include "toolkit/x509/chain.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "rig/files.h"
#include "rig/host.h"
#include "toolkit/core/asn1_method.h"
#include "toolkit/helpers.h"
#include "toolkit/x509/authority.h"
#include "toolkit/x509/chain_verification.h"

namespace vela {
namespace {

using test::issue;
using test::issueCrl;
using test::Party;

constexpr char kCa[] = "basicConstraints=critical,CA:true";
constexpr char kKeyId[] = "subjectKeyIdentifier=hash";
constexpr char kIssuerKeyId[] = "authorityKeyIdentifier=keyid";
// The value is a well-formed NULL, so what the tests exercise is the critical mark on an unknown
// identifier, not broken DER.
constexpr char kUnknownCritical[] = "1.2.3.4=critical,DER:0500";
// The start of 2021 lies after the default notBefore of 2020, so it serves both as an end that has
// passed and as a start later than kMid2020.
constexpr char kPast[] = "210101000000Z";
// The year has four digits because a UTCTime with 90 would mean 1990.
constexpr char kFuture[] = "20900101000000Z";
constexpr char kLater[] = "240101000000Z";
// 1 July 2020, 00:00 UTC: inside the default certificate period but before kPast.
constexpr int kMid2020 = 1593561600;
constexpr int kStartOf2022 = 1640995200;

// Without an issuer the CA signs itself. Given extensions replace the default, so an empty list
// makes an issuer without basicConstraints. The subject key identifier is added in either case,
// since kIssuerKeyId on what the CA issues refers to it.
Party authority(const std::string& name, const Party* issuer, test::Extensions extensions = {kCa}) {
    extensions.push_back(kKeyId);
    return issue({.subject = "CN=" + name, .issuer = issuer, .extensions = extensions});
}

HandlePtr storeOf(const std::string& certs, const std::string& crls = {}) {
    HandlePtr store;
    test::require(QXXCrypt_CreateStoreFromText(outPtr(store), certs.c_str(), crls.c_str()));
    return store;
}

// A time of 0 means the present; other values are seconds since 1970.
int verify(const Party& party, const HandlePtr& store, int flags = 0, int time = 0) {
    return QXXCrypt_VerifyCertChain(party.handle().get(), store.get(), flags, time);
}

// A successful add moves the CRL out of its handle, leaving the object null; after a failure the
// handle still owns it.
int addCrl(const HandlePtr& store, const std::string& pem) {
    const HandlePtr crl = test::decode(kHandleCrl, pem, kDecodeText);
    const int result = QXXCrypt_AddCRLToStore(store.get(), crl.get());
    EXPECT_EQ(crl->object == nullptr, result == kOk);
    return result;
}

/// What `openssl verify` with CHECK (such as "-crl_check") says of the party against these certificates and
/// CRLs: "" when it accepts, else the reason of its first error.
std::string opensslVerdict(const Party& party, const std::string& certs, const std::string& crls,
                           const std::string& check) {
    const rig::TempDir dir;
    rig::writeFile(dir / "certs", certs);
    rig::writeFile(dir / "crls", crls);
    rig::writeFile(dir / "party", party.pem());
    // The / of the paths binds tighter than the +, so each file name is complete before it joins
    // the command. Without CRLs the option is left out altogether.
    const rig::CommandResult result =
        rig::run("openssl verify " + check + " -CAfile " + dir / "certs" +
                 (crls.empty() ? "" : " -CRLfile " + dir / "crls") + ' ' + dir / "party");
    if (result.status == 0) return "";
    const auto error = result.output.find(" depth lookup: ");
    // Output of another form, such as a usage error, is returned whole, so that the failed
    // comparison shows it.
    if (error == std::string::npos) return result.output;
    // 15 is the length of " depth lookup: "; the reason runs from there to the end of the line.
    const std::string rest = result.output.substr(error + 15);
    return rest.substr(0, rest.find('\n'));
}

/// The length of the chain; 0 when none is given.
int chainLength(const Party& party, const HandlePtr& store, int flags) {
    CertListPtr chain;
    // Starting from -1, a call that leaves the count unset cannot pass for an empty chain.
    int count = -1;
    test::require(qxxCrypt_BuildChain(static_cast<X509_STORE*>(store->object), party.cert.get(), flags,
                                      outPtr(chain), &count));
    EXPECT_EQ(chain != nullptr, count > 0);
    if (chain) {
        // The chain begins with the very object that was passed in, not a copy.
        EXPECT_EQ(sk_X509_value(chain.get(), 0), party.cert.get());
    }
    return count;
}

// Root signs itself, Middle stands under it, and the user under Middle. The parties are const, so
// tests make variants instead of changing them, and build their own stores.
class Chain : public testing::Test {
protected:
    /// Verifies a new certificate of `issuer`, which stands under the root.
    int verifyUnder(const Party& issuer, const std::string& more = {}) const {
        // The root is in the store as well, so an issuer that signs itself simply becomes a second
        // root there. `more` takes further certificates as PEM text.
        return verify(issue({.issuer = &issuer}), storeOf(root_.pem() + issuer.pem() + more));
    }

    int verifyWith(const std::string& crls, int time = 0) const {
        return verify(user_, storeOf(both_, crls), kVerifyWithCrls, time);
    }

    // Members are initialized in the order of declaration, and each of these uses those above it,
    // so the order must stay.
    const Party root_ = authority("Root", nullptr);
    const Party middle_ = authority("Middle", &root_);
    // The key identifier of the issuer lets the user's certificate tell Middle from another CA of
    // the same name.
    const Party user_ = issue({.issuer = &middle_, .extensions = {kIssuerKeyId}});
    const std::string both_ = root_.pem() + middle_.pem();
};

TEST_F(Chain, StoreFromText) {
    // The store is given exactly when the call succeeds; a failure leaves no half-filled one
    // behind.
    const auto create = [](const std::string& certs, const std::string& crls) {
        HandlePtr store;
        const int result = QXXCrypt_CreateStoreFromText(outPtr(store), certs.c_str(), crls.c_str());
        EXPECT_EQ(store != nullptr, result == kOk);
        return result;
    };
    const std::string crl = issueCrl({.issuer = &middle_});
    // Signs with the root's key under Middle's name.
    const Party forger{root_.key, middle_.cert};
    // Repeated certificates and text after the last block do no harm.
    EXPECT_EQ(verify(user_, storeOf(both_ + both_ + "junk", crl + "junk"), kVerifyWithCrls), kOk);
    EXPECT_EQ(create("", ""), kOk);
    // The first block must be readable: "junk" runs into its BEGIN line, and the certificate that
    // follows does not rescue the text.
    EXPECT_EQ(create("junk" + both_, ""), kNotCertificate);
    EXPECT_EQ(create("-----BEGIN CERTIFICATE-----\nQUJD\n-----END CERTIFICATE-----\n" + both_, ""),
              kNotCertificate);
    EXPECT_EQ(create(both_, both_), kNotCrl);
    // A CRL needs its issuer among the certificates, because its signature is checked while the
    // store is made. One forged CRL fails the whole store even after a good one.
    EXPECT_EQ(create(root_.pem(), crl), kCrlIssuerNotFound);
    EXPECT_EQ(create(both_, crl + issueCrl({.issuer = &forger})), kCrlSignatureInvalid);
}

TEST_F(Chain, AddedCertificateMovesIntoTheStore) {
    const HandlePtr store = storeOf(root_.pem());
    EXPECT_EQ(verify(user_, store), kIssuerNotFound);
    // Adding empties the handle, so a second add of the same handle is a bad argument. The second
    // round brings the same certificate in a new handle and shows that a duplicate is accepted.
    for (int round = 0; round < 2; ++round) {
        const HandlePtr cert = middle_.handle();
        EXPECT_EQ(QXXCrypt_AddCertToStore(store.get(), cert.get()), kOk);
        EXPECT_EQ(QXXCrypt_AddCertToStore(store.get(), cert.get()), kBadArgument);
    }
    EXPECT_EQ(verify(user_, store), kOk);
    EXPECT_EQ(QXXCrypt_VerifyCertChain(store.get(), store.get(), 0, 0), kWrongHandleType);
}

TEST_F(Chain, VerifiesWhatTheOpensslCommandIssued) {
    const HandlePtr store =
        storeOf(rig::readFile(test::pki("ca.pem")) + rig::readFile(test::pki("sub-ca.pem")));
    // The last name is the root itself, which verifies as a chain of one.
    for (const char* name : {"leaf", "ec384", "ca"})
        EXPECT_EQ(QXXCrypt_VerifyCertChain(test::certificate(name).get(), store.get(), 0, 0), kOk) << name;
}

TEST_F(Chain, MustReachARootOfTheStoreByNameAndSignature) {
    // Has Middle's name but another key, and signs itself.
    const Party impostor = authority("Middle", nullptr);
    // Keeps Middle's key under a certificate named Other, so what it issues has a signature that
    // Middle's key would confirm but an issuer name that the store lacks.
    const Party renamed{middle_.key, authority("Other", &root_).cert};
    // Signs in the root's name with Middle's key.
    const Party forgedRoot{middle_.key, root_.cert};
    // Being in the store does not make Middle a trust anchor; the chain has to end at a
    // self-signed certificate.
    EXPECT_EQ(verify(user_, storeOf(middle_.pem())), kIssuerNotFound);
    EXPECT_EQ(verify(issue({.issuer = &renamed}), storeOf(both_)), kIssuerNotFound);
    EXPECT_EQ(verify(issue({.issuer = &impostor}), storeOf(both_)), kCertSignatureInvalid);
    EXPECT_EQ(verifyUnder(authority("Forged", &forgedRoot)), kCertSignatureInvalid);
    // A self-signed certificate that the store lacks gets the general failure code, although a
    // certificate of the same name is there.
    EXPECT_EQ(verify(impostor, storeOf(both_)), kCallFailed);
}

TEST_F(Chain, CarriedCertificatesLinkButAreNotTrusted) {
    const CertListPtr carried{sk_X509_new_null()};
    // Both CAs are carried along, so the chain can be built in full either way; what differs is
    // whether the store has the root too.
    for (const Party* party : {&root_, &middle_})
        sk_X509_push(carried.get(), shareCert(party->cert.get()).release());
    // verifyChain returns OpenSSL's X509_V codes, not the toolkit's results.
    const auto verifyIn = [&](const HandlePtr& store) {
        return verifyChain(static_cast<X509_STORE*>(store->object), user_.cert.get(),
                           {.untrusted = carried.get()});
    };
    EXPECT_EQ(verifyIn(storeOf(root_.pem())), X509_V_OK);
    EXPECT_EQ(verifyIn(storeOf("")), X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN);
}

TEST_F(Chain, IssuersConstraintsHold) {
    // An issuer must say CA:true; keyCertSign without basicConstraints is not enough. If a key
    // usage is present it must include keyCertSign, and its lack has a code of its own. An unknown
    // extension is harmless until it is critical.
    const std::pair<test::Extensions, int> cases[] = {
        {{kCa, "keyUsage=keyCertSign", "1.2.3.4=DER:0500"}, kOk},
        {{"basicConstraints=CA:true,pathlen:0"}, kOk},
        {{}, kCallFailed},
        {{"keyUsage=keyCertSign"}, kCallFailed},
        {{"basicConstraints=CA:false"}, kCallFailed},
        {{kCa, "keyUsage=cRLSign"}, kKeyUsageNotAllowed},
        {{kCa, kUnknownCritical}, kCallFailed},
    };
    for (const auto& [extensions, result] : cases)
        EXPECT_EQ(verifyUnder(authority("Sub", &root_, extensions)), result)
            << testing::PrintToString(extensions);

    // A path length of 0 allows end entities directly below but no further CA, so Beyond is one
    // too many.
    const Party last = authority("Last", &root_, {"basicConstraints=CA:true,pathlen:0"});
    EXPECT_EQ(verifyUnder(authority("Beyond", &last), last.pem()), kCallFailed);
    EXPECT_EQ(verify(issue({.issuer = &middle_, .extensions = {kUnknownCritical}}), storeOf(both_)),
              kCallFailed);

    // The permitted subtree covers a.example alone; the two users differ in nothing but their DNS
    // name.
    const Party limited =
        authority("Limited", &root_, {kCa, "nameConstraints=critical,permitted;DNS:a.example"});
    const HandlePtr store = storeOf(root_.pem() + limited.pem());
    EXPECT_EQ(verify(issue({.issuer = &limited, .extensions = {"subjectAltName=DNS:a.example"}}), store),
              kOk);
    EXPECT_EQ(verify(issue({.issuer = &limited, .extensions = {"subjectAltName=DNS:b.example"}}), store),
              kCallFailed);
}

TEST_F(Chain, EveryCertificateMustBeInItsPeriod) {
    // An unreadable date counts against the certificate, with the code of its own bound: "soon" as
    // the start is not yet valid, and "never" as the end is expired.
    const struct {
        const char* notBefore;
        const char* notAfter;
        int result;
    } cases[] = {
        {kFuture, kFuture, kCertNotYetValid},
        {"soon", kFuture, kCertNotYetValid},
        {kPast, kPast, kCertExpired},
        {kPast, "never", kCertExpired},
    };
    for (const auto& [notBefore, notAfter, result] : cases) {
        // One order serves for three places in the chain: first self-signed as a root, then, once
        // the issuer is set, as a middle CA and as the end entity. The code must not depend on the
        // place.
        test::CertOrder order{
            .subject = "CN=Dated", .extensions = {kCa}, .notBefore = notBefore, .notAfter = notAfter};
        EXPECT_EQ(verifyUnder(issue(order)), result) << "as the root";
        order.issuer = &root_;
        const Party dated = issue(order);
        EXPECT_EQ(verifyUnder(dated), result) << "in the middle";
        EXPECT_EQ(verify(dated, storeOf(both_)), result) << "at the end";
    }
}

TEST_F(Chain, NoResultCarriesIntoTheNextVerification) {
    // The same certificate and store objects go through the calls in turn, so an error, flag or
    // time that stuck to either would spoil the next result. The certificate starts in 2021: valid
    // now, but not in mid-2020.
    const HandlePtr cert = issue({.issuer = &middle_, .notBefore = kPast}).handle();
    const HandlePtr store = storeOf(both_);
    EXPECT_EQ(QXXCrypt_VerifyCertChain(cert.get(), store.get(), kVerifyWithCrls, 0), kNoCrl);
    EXPECT_EQ(QXXCrypt_VerifyCertChain(cert.get(), store.get(), 0, 0), kOk);
    EXPECT_EQ(QXXCrypt_VerifyCertChain(cert.get(), store.get(), 0, kMid2020), kCertNotYetValid);
    EXPECT_EQ(QXXCrypt_VerifyCertChain(cert.get(), storeOf(authority("Middle", nullptr).pem()).get(), 0, 0),
              kCertSignatureInvalid);

    // The start of 2100 is beyond a 32-bit int, so it goes straight to verifyChain as a 64-bit
    // checkTime. It is one second after the default end of the user's certificate.
    constexpr std::int64_t kStartOf2100 = 4102444800;
    EXPECT_EQ(
        verifyChain(static_cast<X509_STORE*>(store->object), user_.cert.get(), {.checkTime = kStartOf2100}),
        X509_V_ERR_CERT_HAS_EXPIRED);
}

TEST_F(Chain, RevocationCarriesItsReason) {
    // The result is 5020 plus the reason: 6 gives 5026. No reason (-1), the unassigned 7, and 9
    // fall back to plain 5020. The root's entry comes first in the CRL, so taking the first entry
    // found would lose the reason.
    for (const auto& [reason, result] :
         {std::pair{-1, 5020}, {0, 5020}, {1, 5021}, {6, 5026}, {7, 5020}, {8, 5028}, {9, 5020}})
        EXPECT_EQ(verifyWith(issueCrl({.issuer = &middle_, .revoked = {{&root_}, {&user_, reason}}})),
                  result);

    const std::string revoked = issueCrl({.issuer = &middle_, .revoked = {{&user_}}});
    EXPECT_EQ(verify(user_, storeOf(both_, revoked)), kOk) << "without CRL checks";
    // issueCrl dates a revocation at the start of 2022 by default, and the moment itself counts:
    // one second earlier the certificate still passes.
    EXPECT_EQ(verifyWith(revoked, kStartOf2022 - 1), kOk);
    EXPECT_EQ(verifyWith(revoked, kStartOf2022), kCertRevoked);
    // Without a given time an entry counts even when it is dated in the future. With one, an
    // unreadable date counts as already reached.
    EXPECT_EQ(verifyWith(issueCrl({.issuer = &middle_, .revoked = {{&user_, -1, kFuture}}})), kCertRevoked);
    EXPECT_EQ(verifyWith(issueCrl({.issuer = &middle_, .revoked = {{&user_, -1, "unreadable"}}}), kMid2020),
              kCertRevoked);
}

TEST_F(Chain, OnlyTheNearestIssuerMustHaveACrl) {
    const std::string clean = issueCrl({.issuer = &middle_});
    EXPECT_EQ(verifyWith(clean), kOk);
    // The root's CRL does not stand in for the missing one of Middle, which issued the user.
    EXPECT_EQ(verifyWith(issueCrl({.issuer = &root_})), kNoCrl);
    // A CRL above the nearest issuer is optional but honoured when present: the root revokes
    // Middle with reason 2, and this code is returned for the user.
    EXPECT_EQ(verifyWith(clean + issueCrl({.issuer = &root_, .revoked = {{&middle_, 2}}})), kCertRevoked + 2);
}

TEST_F(Chain, CrlMustBeCurrentAndUnderstood) {
    // A missing nextUpdate is no limit, while an unreadable date fails like one out of range. A
    // CRL without extensions is matched by name, but one that has extensions and lacks the key
    // identifier does not count for Middle, which has one. A delta CRL alone is no CRL. In the
    // last row the unknown critical extension sits on the entry of another certificate and still
    // makes the whole CRL unusable.
    const std::pair<test::CrlOrder, int> cases[] = {
        {{.issuer = &middle_, .nextUpdate = ""}, kOk},
        {{.issuer = &middle_, .extensions = {}}, kOk},
        {{.issuer = &middle_, .extensions = {"crlNumber=DER:020101"}}, kNoCrl},
        {{.issuer = &middle_, .lastUpdate = kFuture}, kCrlNotYetValid},
        {{.issuer = &middle_, .lastUpdate = "soon"}, kCrlNotYetValid},
        {{.issuer = &middle_, .nextUpdate = kPast}, kCrlExpired},
        {{.issuer = &middle_, .nextUpdate = "never"}, kCrlExpired},
        {{.issuer = &middle_, .extensions = {kIssuerKeyId, kUnknownCritical}}, kCallFailed},
        {{.issuer = &middle_, .extensions = {kIssuerKeyId, "deltaCRL=critical,DER:020101"}}, kNoCrl},
        {{.issuer = &middle_, .revoked = {{&root_, 1, kPast, {kUnknownCritical}}}}, kCallFailed},
    };

    // The given time is for the certificates; the CRL's own period is held against the present. A
    // nextUpdate in 2021 is later than mid-2020, yet the row expects an expired CRL. Taking the
    // row by reference is what makes the subtraction give its index.
    for (const auto& row : cases)
        EXPECT_EQ(verifyWith(issueCrl(row.first), kMid2020), row.second) << "row " << &row - cases;

    // The CRL has a good signature and the store accepts it; verification refuses it because the
    // key usage of its issuer lacks cRLSign.
    const Party certsOnly = authority("Sub", &root_, {kCa, "keyUsage=keyCertSign"});
    const HandlePtr store = storeOf(root_.pem() + certsOnly.pem(), issueCrl({.issuer = &certsOnly}));
    EXPECT_EQ(verify(issue({.issuer = &certsOnly}), store, kVerifyWithCrls), kCallFailed);
}

TEST_F(Chain, CrlThatCannotBeUsedAboveTheEndEntityFailsAsAtIt) {
    // Only a key identifier tells the twin from the root as the issuer of a certificate.
    const Party twin = authority("Root", nullptr);
    // Names the root's key, so that the chain goes to the root and not to its twin.
    const Party linked = authority("Middle", &root_, {kCa, kIssuerKeyId});
    const Party linkedUser = issue({.issuer = &linked, .extensions = {kIssuerKeyId}});
    // The parties from here on form a second hierarchy, whose root may sign certificates but not
    // CRLs.
    const Party root = authority("Root", nullptr, {kCa, "keyUsage=keyCertSign"});
    const Party middle = authority("Middle", &root);
    const Party user = issue({.issuer = &middle, .extensions = {kIssuerKeyId}});
    const std::string clean = issueCrl({.issuer = &middle_});
    const std::string unknownCritical =
        issueCrl({.issuer = &root_, .extensions = {kIssuerKeyId, kUnknownCritical}});
    // A row is judged twice: `refusal` is the reason openssl gives under the option in `check`,
    // empty if it accepts, and `result` is the toolkit's code with kVerifyWithCrls. The toolkit's
    // codes are coarser, as a missing cRLSign and an unknown critical extension both give
    // kCallFailed. `user` is a reference, so the parties above must outlive the table.
    const struct {
        const char* what;
        const Party& user;
        std::string certs;
        std::string crls;
        const char* check;
        const char* refusal;
        int result;
    } cases[] = {
        {"a clean one", user_, both_, clean + issueCrl({.issuer = &root_}), "-crl_check_all", "", kOk},
        // OpenSSL wants one of every issuer with -crl_check_all, but only the end entity's with -crl_check.
        {"none", user_, both_, clean, "-crl_check", "", kOk},
        {"out of date", user_, both_, clean + issueCrl({.issuer = &root_, .nextUpdate = kPast}),
         "-crl_check_all", "CRL has expired", kCrlExpired},
        {"not yet valid", user_, both_, clean + issueCrl({.issuer = &root_, .lastUpdate = kFuture}),
         "-crl_check_all", "CRL is not yet valid", kCrlNotYetValid},
        {"of another key of the name", linkedUser, root_.pem() + linked.pem() + twin.pem(),
         issueCrl({.issuer = &linked}) + issueCrl({.issuer = &twin, .extensions = {}}), "-crl_check_all",
         "CRL signature failure", kCrlSignatureInvalid},
        {"of an issuer without cRLSign", user, root.pem() + middle.pem(),
         issueCrl({.issuer = &middle}) + issueCrl({.issuer = &root}), "-crl_check_all",
         "key usage does not include CRL signing", kCallFailed},
        {"with an unknown critical extension", user_, both_, clean + unknownCritical, "-crl_check_all",
         "unhandled critical CRL extension", kCallFailed},
        // The root is checked against its own CRL before the middle is, so what it revokes is not reached.
        {"revoking, without cRLSign", user, root.pem() + middle.pem(),
         issueCrl({.issuer = &middle}) + issueCrl({.issuer = &root, .revoked = {{&middle, 1}}}),
         "-crl_check_all", "key usage does not include CRL signing", kCallFailed},
        {"revoking, with an unknown critical extension", user_, both_,
         clean + issueCrl({.issuer = &root_,
                           .revoked = {{&middle_, 2}},
                           .extensions = {kIssuerKeyId, kUnknownCritical}}),
         "-crl_check_all", "unhandled critical CRL extension", kCallFailed},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(opensslVerdict(row.user, row.certs, row.crls, row.check), row.refusal) << row.what;
        EXPECT_EQ(verify(row.user, storeOf(row.certs, row.crls), kVerifyWithCrls), row.result) << row.what;
    }
}

// Two CAs share a name and only the first has a CRL. It must serve that CA's user and must not
// vouch for the other's, whichever certificate comes first in the store. Without a key identifier
// the CRL is matched by name and fails on its signature; with one it is not taken for the second
// CA at all, which leaves that CA without a CRL.
TEST(SameNameCas, CrlCountsOnlyForTheCaWhoseKeySignedIt) {
    const struct {
        const char* what;
        bool keyIds;  ///< Whether the CAs have subject key identifiers.
        test::Extensions crl;
        const char* refusal;
        int result;
    } cases[] = {
        {"version 1", true, {}, "CRL signature failure", kCrlSignatureInvalid},
        {"version 2 without a key identifier",
         false,
         {"crlNumber=DER:020101"},
         "CRL signature failure",
         kCrlSignatureInvalid},
        {"with the key identifier",
         true,
         {"authorityKeyIdentifier=keyid:always"},
         "unable to get certificate CRL",
         kNoCrl},
    };
    for (const auto& [what, keyIds, extensions, refusal, result] : cases) {
        const test::Extensions ca = keyIds ? test::Extensions{kCa, kKeyId} : test::Extensions{kCa};
        // CAs without key identifiers have to be told apart by issuer name and serial number,
        // hence the issuer:always form.
        const test::Extensions user{keyIds ? kIssuerKeyId : "authorityKeyIdentifier=issuer:always"};
        const Party a = issue({.subject = "CN=Same Name CA", .extensions = ca});
        const Party b = issue({.subject = "CN=Same Name CA", .extensions = ca});
        const Party ofA = issue({.issuer = &a, .extensions = user});
        const Party ofB = issue({.issuer = &b, .extensions = user});
        const std::string crl = issueCrl({.issuer = &a, .extensions = extensions});
        // With B first, its name alone would make it the issuer of A's CRL.
        for (const std::string& certs : {a.pem() + b.pem(), b.pem() + a.pem()}) {
            SCOPED_TRACE(std::string{what} + (certs.starts_with(a.pem()) ? ", A first" : ", B first"));
            EXPECT_EQ(opensslVerdict(ofB, certs, crl, "-crl_check"), refusal);
            EXPECT_EQ(opensslVerdict(ofA, certs, crl, "-crl_check"), "");

            const HandlePtr created = storeOf(certs, crl);
            // CRLs reach a store by two ways, with its text or by a later add, and both stores
            // must give the same answers.
            const HandlePtr added = storeOf(certs);
            EXPECT_EQ(addCrl(added, crl), kOk);
            for (const HandlePtr* store : {&created, &added}) {
                EXPECT_EQ(verify(ofB, *store, kVerifyWithCrls), result);
                EXPECT_EQ(verify(ofA, *store, kVerifyWithCrls), kOk);
            }
        }
    }
}

TEST_F(Chain, CrlOfOtherCertificatesIsNoCrl) {
    const auto scoped = [](const Party& issuer, const std::string& scope) {
        return issueCrl(
            {.issuer = &issuer, .extensions = {kIssuerKeyId, "issuingDistributionPoint=critical," + scope}});
    };
    // One match is enough: a CRL for URI:b serves this certificate although URI:a is listed first.
    const Party party = issue({.issuer = &middle_, .extensions = {"crlDistributionPoints=URI:a,URI:b"}});
    // A CRL limited to CAs, to attribute certificates or to some reasons does not cover the user,
    // so it counts as absent, not as an error. An unreadable scope is treated alike.
    const std::pair<const char*, int> cases[] = {
        {"onlyuser:TRUE", kOk},  {"fullname:URI:b", kOk}, {"fullname:URI:c", kNoCrl},
        {"onlyCA:TRUE", kNoCrl}, {"onlyAA:TRUE", kNoCrl}, {"onlysomereasons:keyCompromise", kNoCrl},
        {"DER:0500", kNoCrl},
    };
    for (const auto& [scope, result] : cases) {
        // The root's CRL is for end entities and so does not cover Middle. The rows that pass show
        // that such a gap above the end entity is tolerated.
        const HandlePtr store = storeOf(both_, scoped(root_, "onlyuser:TRUE") + scoped(middle_, scope));
        EXPECT_EQ(verify(party, store, kVerifyWithCrls), result) << scope;
    }
}

TEST_F(Chain, RelativeNameOfADistributionPointStandsUnderTheIssuers) {
    // The relative name OU=1 is appended to the issuer's name CN=Middle, which makes it equal to
    // the full name in [full].
    const std::string sections =
        "[point]\nrelativename=own\n[own]\nOU=1\n[other]\nOU=2\n[full]\nCN=Middle\nOU=1";
    const Party party =
        issue({.issuer = &middle_, .extensions = {"crlDistributionPoints=point"}, .sections = sections});
    // The certificate's point is relative, yet a CRL that spells out the full name matches it.
    // OU=1 as a full name does not, since the issuer's part is missing.
    const std::pair<std::string, int> cases[] = {
        {"relativename:own", kOk},
        {"fullname:dirName:full", kOk},
        {"relativename:other", kNoCrl},
        {"fullname:dirName:own", kNoCrl},
    };
    for (const auto& [scope, result] : cases) {
        const std::string crl = issueCrl({.issuer = &middle_,
                                          .extensions = {kIssuerKeyId, "issuingDistributionPoint=" + scope},
                                          .sections = sections});
        EXPECT_EQ(verify(party, storeOf(both_, crl), kVerifyWithCrls), result) << scope;
    }
}

TEST_F(Chain, CrlReplacesOnlyThatOfTheSameKey) {
    // Same name and same issuer as Middle, but a key of its own.
    const Party twin = authority("Middle", &root_);
    const Party twinsUser = issue({.issuer = &twin, .extensions = {kIssuerKeyId}});
    const HandlePtr store =
        storeOf(both_ + twin.pem(), issueCrl({.issuer = &middle_, .revoked = {{&user_}}}));
    // Middle's CRL carries its key identifier, so it is not taken for the twin's.
    EXPECT_EQ(verify(twinsUser, store, kVerifyWithCrls), kNoCrl);

    EXPECT_EQ(addCrl(store, issueCrl({.issuer = &twin, .revoked = {{&twinsUser, 1}}})), kOk);
    EXPECT_EQ(verify(user_, store, kVerifyWithCrls), kCertRevoked);

    // The forged CRL names Middle's key but is signed by the twin's, so its issuer is found and
    // the signature fails. The stranger's key is in no certificate of the store, so no issuer is
    // found.
    const Party forger{twin.key, middle_.cert};
    const Party stranger = authority("Middle", &root_);
    EXPECT_EQ(addCrl(store, issueCrl({.issuer = &forger})), kCrlSignatureInvalid);
    EXPECT_EQ(addCrl(store, issueCrl({.issuer = &stranger})), kCrlIssuerNotFound);
    // The two refused CRLs must have left the stored one in place.
    EXPECT_EQ(verify(user_, store, kVerifyWithCrls), kCertRevoked);

    // An older CRL is no error for the caller, who gets kOk, but it does not displace the newer
    // one.
    EXPECT_EQ(addCrl(store, issueCrl({.issuer = &middle_, .lastUpdate = kPast})), kOk);
    EXPECT_EQ(verify(user_, store, kVerifyWithCrls), kCertRevoked) << "an older one is left out";
    EXPECT_EQ(addCrl(store, issueCrl({.issuer = &middle_, .lastUpdate = kLater})), kOk);
    EXPECT_EQ(verify(user_, store, kVerifyWithCrls), kOk);
    // Replacing Middle's CRL has not touched the twin's, whose user stays revoked with reason 1.
    EXPECT_EQ(verify(twinsUser, store, kVerifyWithCrls), kCertRevoked + 1);
}

TEST_F(Chain, StoreKeepsTheNewestCrlOfEachKeyAndScope) {
    // Makes a CRL that revokes one certificate or, with null, none. The key identifier is put
    // first, so these CRLs always have extensions and name their issuer's key.
    const auto crlOf = [](const Party& issuer, const Party* revoked, const char* lastUpdate,
                          test::Extensions extensions = {}) {
        extensions.insert(extensions.begin(), kIssuerKeyId);
        std::vector<test::Revocation> entries;
        if (revoked) entries.push_back({revoked});
        return issueCrl(
            {.issuer = &issuer, .revoked = entries, .extensions = extensions, .lastUpdate = lastUpdate});
    };
    // The three dates run in order: kEarlier in 2022, kThen in 2023, kLater in 2024.
    constexpr char kEarlier[] = "220601000000Z";
    constexpr char kThen[] = "230101000000Z";
    constexpr char kOnlyUsers[] = "issuingDistributionPoint=critical,onlyuser:TRUE";
    // The two hex digits complete a DER INTEGER of one byte: "05" gives 0201 05, the number 5.
    const auto numbered = [&](const Party* revoked, const char* lastUpdate, const char* number) {
        return crlOf(middle_, revoked, lastUpdate, {std::string{"crlNumber=DER:0201"} + number});
    };
    const std::string base = numbered(&user_, kThen, "01");
    // The delta is later, has a higher number and revokes nobody, so if it took the place of its
    // base, the revoked user would pass.
    const auto deltaOf = [&](const char* indicator) {
        return crlOf(middle_, nullptr, kLater, {"crlNumber=DER:020102", indicator});
    };
    const std::string indirect =
        crlOf(middle_, nullptr, kThen, {"issuingDistributionPoint=critical,indirectCRL:TRUE"});
    // Version 1 CRLs name the issuer alone. Of those of the name, OpenSSL takes the latest; ours is the one
    // that the issuer's key has signed.
    const Party a = authority("Same Name CA", nullptr);
    const Party b = authority("Same Name CA", nullptr);
    const Party ofA = issue({.issuer = &a, .extensions = {kIssuerKeyId}});
    const Party ofB = issue({.issuer = &b, .extensions = {kIssuerKeyId}});
    const std::string sameNames = a.pem() + b.pem();
    const std::string latestOfA = issueCrl({.issuer = &a, .extensions = {}, .lastUpdate = kLater});
    const std::string ofBsOwn = issueCrl({.issuer = &b, .extensions = {}});

    // Where OpenSSL takes another CRL than ours, it judges by the one that counts alone: OpenSSL reads no
    // cRLNumber, and takes the latest CRL of the name whatever key has signed it.
    enum Judge { kAllOfThem, kTheFirstAlone };
    // The CRLs of a row compete with one another. Where openssl is asked about one alone, the
    // first in the list must be the one that counts.
    struct Case {
        const char* what;
        std::vector<std::string> crls;
        const char* refusal;
        int result;
        Judge judge = kAllOfThem;
        const char* check = "-crl_check";
        const Party* user = nullptr;  ///< The end entity under the middle CA without one.
        std::string certs{};          ///< The root and the middle CA when empty.
        std::string checked{};        ///< CRLs of the issuers above, which come first.
    };
    // The number decides before the date: number 5 of 2022 beats number 4 of 2023, and thisUpdate
    // settles it where there are no numbers. CRLs of different scope are kept side by side, and of
    // those that cover the certificate the newest is used. Deltas and indirect CRLs neither
    // replace a full one nor serve in its place.
    const Case cases[] = {
        {"an older one by number",
         {numbered(&user_, kThen, "05"), numbered(nullptr, kEarlier, "04")},
         "certificate revoked",
         kCertRevoked},
        {"a newer one by number",
         {numbered(&user_, kEarlier, "04"), numbered(nullptr, kThen, "05")},
         "",
         kOk},
        {"the higher number of the same thisUpdate",
         {numbered(&user_, kThen, "05"), numbered(nullptr, kThen, "04")},
         "certificate revoked",
         kCertRevoked,
         kTheFirstAlone},
        {"the higher number of an earlier thisUpdate",
         {numbered(&user_, kEarlier, "05"), numbered(nullptr, kThen, "04")},
         "certificate revoked",
         kCertRevoked,
         kTheFirstAlone},
        {"an older one by thisUpdate",
         {crlOf(middle_, &user_, kThen), crlOf(middle_, nullptr, kEarlier)},
         "certificate revoked",
         kCertRevoked},
        {"of CAs only and of end entities only",
         {crlOf(root_, &middle_, kThen, {"issuingDistributionPoint=critical,onlyCA:TRUE"}),
          crlOf(root_, nullptr, kThen, {kOnlyUsers})},
         "certificate revoked",
         kCertRevoked,
         kAllOfThem,
         "-crl_check_all",
         nullptr,
         {},
         issueCrl({.issuer = &middle_})},
        {"the newer of two that cover it",
         {crlOf(middle_, &user_, kThen), crlOf(middle_, nullptr, kLater, {kOnlyUsers})},
         "",
         kOk},
        {"a delta", {base, deltaOf("deltaCRL=DER:020101")}, "certificate revoked", kCertRevoked},
        {"a critical delta",
         {base, deltaOf("deltaCRL=critical,DER:020101")},
         "certificate revoked",
         kCertRevoked},
        {"version 1 of same-name CAs",
         {latestOfA, ofBsOwn},
         "",
         kOk,
         kAllOfThem,
         "-crl_check",
         &ofA,
         sameNames},
        {"version 1 of same-name CAs, the older one",
         {ofBsOwn, latestOfA},
         "",
         kOk,
         kTheFirstAlone,
         "-crl_check",
         &ofB,
         sameNames},
        {"an indirect one", {crlOf(middle_, &user_, kThen), indirect}, "certificate revoked", kCertRevoked},
        {"an indirect one alone", {indirect}, "unable to get certificate CRL", kNoCrl},
    };
    for (const Case& row : cases) {
        const Party& user = row.user ? *row.user : user_;
        const std::string& certs = row.certs.empty() ? both_ : row.certs;
        // A copy, since the loop reverses it; row.crls keeps the order in which the first one
        // counts.
        std::vector<std::string> crls = row.crls;
        // The outcome must not depend on the order in which the CRLs arrive, so the whole check
        // runs again on the reversed list.
        for (const char* order : {"as listed", "reversed"}) {
            SCOPED_TRACE(std::string{row.what} + ", " + order);
            std::string text = row.checked;
            for (const std::string& crl : crls) text += crl;
            const std::string judged = row.judge == kAllOfThem ? text : row.checked + row.crls.front();
            EXPECT_EQ(opensslVerdict(user, certs, judged, row.check), row.refusal);
            const HandlePtr added = storeOf(certs, row.checked);
            // Each add reports success, even for a CRL that loses to one already there.
            for (const std::string& crl : crls) EXPECT_EQ(addCrl(added, crl), kOk);
            EXPECT_EQ(verify(user, storeOf(certs, text), kVerifyWithCrls), row.result);
            EXPECT_EQ(verify(user, added, kVerifyWithCrls), row.result);
            std::ranges::reverse(crls);
        }
    }
}

TEST_F(Chain, IssuersAreFoundAsFarAsTheStoreHasThem) {
    // Another CA named Middle stands first in the store, so the issuer has to be found by the key
    // identifier, not by taking the first of the name.
    const HandlePtr store = storeOf(authority("Middle", &root_).pem() + both_);
    HandlePtr issuer;
    ASSERT_EQ(QXXCrypt_GetCertIssuer(user_.handle().get(), store.get(), outPtr(issuer)), kOk);
    EXPECT_EQ(test::derOf(issuer), test::derOf(middle_.handle()));
    EXPECT_EQ(QXXCrypt_GetCertIssuer(user_.handle().get(), storeOf(root_.pem()).get(), outPtr(issuer)),
              kIssuerNotFound);

    EXPECT_EQ(chainLength(user_, store, kCompleteChainOnly), 3);
    EXPECT_EQ(chainLength(root_, store, kCompleteChainOnly), 1);
    // Without the root the walk ends at Middle. By default this partial chain of two is returned;
    // with kCompleteChainOnly the answer is a count of 0 and no chain, though the call succeeds.
    EXPECT_EQ(chainLength(user_, storeOf(middle_.pem()), 0), 2);
    EXPECT_EQ(chainLength(user_, storeOf(middle_.pem()), kCompleteChainOnly), 0);
}

TEST_F(Chain, CertificatesThatIssueEachOtherEndTheWalk) {
    // Carries the root's name and key but is issued by Middle, which the root's key signed: the
    // two certificates issue each other and neither is self-signed.
    const Party crossed =
        issue({.subject = "CN=Root", .issuer = &middle_, .extensions = {kCa}, .keyOf = &root_});
    const HandlePtr store = storeOf(crossed.pem() + middle_.pem());
    // The walk takes the user, Middle and the crossed certificate, then stops where Middle would
    // come up again. With no self-signed end the chain is never complete, so the strict form gives
    // 0.
    EXPECT_EQ(chainLength(user_, store, 0), 3);
    EXPECT_EQ(chainLength(user_, store, kCompleteChainOnly), 0);
    // Which code is returned is left open here; what matters is that the call ends and refuses.
    EXPECT_NE(verify(user_, store), kOk);
}

}  // namespace
}  // namespace vela
