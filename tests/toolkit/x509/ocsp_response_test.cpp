/*
 * Builds OCSP responses in memory with OpenSSL and checks how the toolkit judges them, either
 * against a question that names a certificate, responder or nonce, or as plain DER without one.
 * The fixture keeps one unpacked response: add() appends a status, sign() signs what is there so
 * far, and response() packs the current state into a new handle. A status added later therefore
 * needs another sign() before the signature is checked. The tests cover refusals, the choice of
 * the right status, who may sign, and reading extensions.
 */
#include "toolkit/x509/ocsp_response.h"

#include <gmock/gmock.h>
#include <openssl/ec.h>

#include "toolkit/core/asn1_values.h"
#include "toolkit/core/der.h"
#include "toolkit/helpers.h"
#include "toolkit/keys/key_parts.h"
#include "toolkit/x509/authority.h"
#include "toolkit/x509/extension_builder.h"
#include "toolkit/x509/field_values.h"
#include "toolkit/x509/ocsp_extensions.h"

namespace vela {
namespace {

using test::fromHex;
using test::issue;
using test::Party;
using test::require;

/// Responses that the `openssl` command does not make.
class OcspResponse : public testing::Test {
protected:
    static OcspCertIdPtr idOf(const Party& holder, const Party& issuer) {
        // A null digest means SHA-1. The ID holds hashes of the issuer's name and public key bits,
        // besides the holder's serial number.
        return OcspCertIdPtr{OCSP_cert_to_id(nullptr, holder.cert.get(), issuer.cert.get())};
    }

    // A negative reason, which the default is, means a good certificate; otherwise the reason goes
    // into a revoked status. The result belongs to basic_ and must not be freed.
    OCSP_SINGLERESP* add(const OcspCertIdPtr& id, int reason = OCSP_REVOKED_STATUS_NOSTATUS) {
        TimePtr time;
        require(timeFromText("20500101000000+0000", time));
        const int status = reason < 0 ? V_OCSP_CERTSTATUS_GOOD : V_OCSP_CERTSTATUS_REVOKED;
        return OCSP_basic_add1_status(basic_.get(), id.get(), status, reason, time.get(), time.get(),
                                      nullptr);
    }

    // Unless the flags say otherwise, OpenSSL also adds the signer's certificate to the response.
    void sign(const Party& signer, unsigned long flags = 0) {
        ASSERT_EQ(
            OCSP_basic_sign(basic_.get(), signer.cert.get(), signer.key.get(), EVP_sha256(), nullptr, flags),
            1);
    }

    HandlePtr response() {
        HandlePtr handle;
        require(wrap(OcspResponsePtr{OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic_.get())},
                     outPtr(handle)));
        return handle;
    }

    int check(const OcspQuestion& question) {
        // The temporary handle lives until the call returns, so the raw pointer taken from it
        // stays valid.
        return checkOcspResponse(static_cast<OCSP_RESPONSE*>(response()->object), question);
    }

    static int checkDer(const std::string& der, const HandlePtr& responder = nullptr) {
        return qxxCrypt_OCSPCheckResponse(responder.get(), lengthOf(der), der.data());
    }

    // Each of these builds on the ones before it, so the order of declaration has to stay.
    const Party ca_ = issue({.subject = "CN=CA"});
    const Party holder_ = issue({.issuer = &ca_});
    const OcspCertIdPtr id_ = idOf(holder_, ca_);
    const OcspBasicPtr basic_{OCSP_BASICRESP_new()};
};

TEST_F(OcspResponse, RefusalsAndMalformedOnes) {
    // In the rows of the form 30030A01xx the last byte is the response status. The results do not
    // follow its order: 4, which the standard leaves unused, gives 5425, while 5 and 6 give 5423
    // and 5424. A status of 0 claims success but has no content, hence 5412.
    const std::pair<const char*, int> cases[] = {
        {"30030A0101", 5420},
        {"30030A0102", 5421},
        {"30030A0103", 5422},
        {"30030A0104", 5425},
        {"30030A0105", 5423},
        {"30030A0106", 5424},
        {"30030A0100", 5412},
        {"300D0A0100A008300606022A030400", 5413},
        {"30140A0100A00F300D06092B06010505073001010400", 5414},
        {"30030A01", 5414},
        {"", 5414},
    };
    for (const auto& [hex, result] : cases) EXPECT_EQ(checkDer(fromHex(hex)), result) << hex;
}

TEST_F(OcspResponse, TheMatchingSingleResponseDecides) {
    const Party sibling = issue({.issuer = &ca_});
    const int privilegeWithdrawn = 9;
    add(idOf(sibling, ca_), privilegeWithdrawn);
    sign(ca_);
    // The only status is the sibling's, and its revocation must not be taken for an answer about
    // the holder.
    EXPECT_EQ(check({.subject = {id_.get()}}), kOcspCertNotListed);
    add(id_, OCSP_REVOKED_STATUS_CERTIFICATEHOLD);
    sign(ca_);
    // 5020 plus 6, the reason code of certificateHold. With no certificate named, as in the two
    // checks below, this entry's code is not what comes back.
    EXPECT_EQ(check({.subject = {id_.get()}}), 5026);
    EXPECT_EQ(checkDer(test::derOf(response())), 5020);
    EXPECT_EQ(checkDer(test::derOf(response()), ca_.handle()), 5020);
    // The nonce is judged before the status, or this would give 5026 again.
    EXPECT_EQ(check({.subject = {id_.get()}, .nonce = bytesOf("nonce")}), kOcspBadNonce);
}

TEST_F(OcspResponse, AnIssuerDoesNotSpeakForAnothersCertificates) {
    const Party other = issue({.subject = "CN=Other"});
    add(idOf(issue({.issuer = &other}), other));
    sign(other);
    EXPECT_EQ(checkDer(test::derOf(response())), kOk);
    EXPECT_EQ(check({.subject = {id_.get()}}), kOcspNoSignerCert);
    // One status for another issuer's certificate spoils the whole response, although the first
    // status alone was accepted.
    add(id_);
    sign(other);
    EXPECT_EQ(checkDer(test::derOf(response())), kOcspNoSignerCert);
}

TEST_F(OcspResponse, TheIssuersPointOnAForgedCurveIsNotTheIssuer) {
    // With the issuer's public point as the generator, its private key is 1.
    const EC_KEY* real = ecKeyOf(ca_.key.get());
    // A copy, because changing the generator in place would damage the CA's own key.
    const Owned<EC_GROUP, EC_GROUP_free> curve{EC_GROUP_dup(EC_KEY_get0_group(real))};
    const EC_POINT* point = EC_KEY_get0_public_key(real);
    ASSERT_TRUE(EC_GROUP_set_generator(curve.get(), point, EC_GROUP_get0_order(EC_KEY_get0_group(real)),
                                       BN_value_one()));
    // With a curve name set, only the name would be encoded and the changed generator lost;
    // explicit parameters carry it into the certificate.
    EC_GROUP_set_curve_name(curve.get(), NID_undef);
    EC_GROUP_set_asn1_flag(curve.get(), OPENSSL_EC_EXPLICIT_CURVE);
    EcKeyPtr key{EC_KEY_new()};
    ASSERT_TRUE(EC_KEY_set_group(key.get(), curve.get()) &&
                EC_KEY_set_private_key(key.get(), BN_value_one()) && EC_KEY_set_public_key(key.get(), point));
    const Party keyHolder{keyFrom(std::move(key)), nullptr};
    const Party forger = issue({.subject = "CN=CA", .keyOf = &keyHolder});
    // Zero means equal: the ID hashes the public point but not the curve, so it cannot tell forger
    // and issuer apart. The refusals below must come from comparing the keys themselves.
    ASSERT_EQ(qxxCrypt_OCSPCertIDCompare(idOf(holder_, forger).get(), id_.get()), 0);

    add(id_);
    sign(forger);
    EXPECT_EQ(check({.subject = {id_.get()}}), kOcspNoSignerCert);
    EXPECT_EQ(check({.subject = {id_.get(), ca_.cert.get()}}), kOcspNoSignerCert);
}

TEST_F(OcspResponse, ResponderKeyHashAndMissingSignature) {
    add(id_);
    // The response now names its signer by a hash of the key instead of by name, and the holder's
    // certificate must not match that.
    sign(ca_, OCSP_RESPID_KEY);
    EXPECT_EQ(check({.responder = ca_.cert.get()}), kOk);
    EXPECT_EQ(checkResponderId(basic_.get(), holder_.cert.get()), kSignatureInvalid);
    // Empties the signature in place; the next check packs basic_ again and so sees the change.
    ASN1_STRING_set(const_cast<ASN1_STRING*>(OCSP_resp_get0_signature(basic_.get())), "", 0);
    EXPECT_EQ(check({.responder = ca_.cert.get()}), kOcspNotSigned);
}

TEST_F(OcspResponse, Extensions) {
    // Returns the value on success and the result code as text otherwise, so one comparison covers
    // both.
    const auto read = [&](auto getter, const char* name) {
        OwnedBlob value;
        const int result = getter(response().get(), name, 0, &value, nullptr);
        return result == kOk ? std::string{value.text()} : std::to_string(result);
    };
    const auto extension = [](int nid, std::string_view value) {
        return qxxCrypt_ExtensionFromDER(OBJ_nid2obj(nid), bytesOf(value), 0);
    };
    sign(ca_);
    EXPECT_EQ(read(QXXCrypt_OCSPRspGetSingleRspExtensionByOID, "no such name"), "5005");
    EXPECT_EQ(QXXCrypt_OCSPRspGetSingleRspExtensionByOID(response().get(), "Nonce", 0, nullptr, nullptr),
              kBadArgument);
    EXPECT_EQ(read(QXXCrypt_OCSPRspGetSingleRspExtensionByOID, "Nonce"), "5050");

    add(id_);
    sign(ca_);
    EXPECT_EQ(read(QXXCrypt_OCSPRspGetRspExtension, "Nonce"), "5418");
    EXPECT_EQ(read(QXXCrypt_OCSPRspGetSingleRspExtensionByOID, "Nonce"), "5050");

    // OpenSSL stores a copy of the extension, so the temporary may go at the end of the statement.
    // No new signature follows, as the reads below do not depend on one.
    OCSP_BASICRESP_add_ext(basic_.get(), extension(NID_id_pkix_OCSP_Nonce, "whole").get(), -1);
    OCSP_SINGLERESP* second = add(id_);
    OCSP_SINGLERESP_add_ext(second, extension(NID_invalidity_date, "single").get(), -1);
    OCSP_SINGLERESP_add_ext(second, extension(NID_id_pkix_OCSP_CrlID, "hidden").get(), -1);
    EXPECT_EQ(read(QXXCrypt_OCSPRspGetRspExtension, "OCSP Nonce"), "whole");
    EXPECT_EQ(read(QXXCrypt_OCSPRspGetRspExtensionByOID, "1.3.6.1.5.5.7.48.1.2"), "whole");
    EXPECT_EQ(read(QXXCrypt_OCSPRspGetRspExtensionByOID, "2.5.29.24"), "5050");
    // The extension sits on the second status, so the search has to go past the first. The lookup
    // above fails because it covers the response as a whole.
    EXPECT_EQ(read(QXXCrypt_OCSPRspGetSingleRspExtensionByOID, "2.5.29.24"), "single");
    EXPECT_EQ(read(QXXCrypt_OCSPRspGetSingleRspExtensionByOID, "CrlID"), "5001");
}

}  // namespace
}  // namespace vela
