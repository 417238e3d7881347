// OCSP responses. No responder with the right to has ever called the revoked certificate good.
#include "fuzz/pki.h"
#include "fuzz/results.h"
#include "toolkit/x509/ocsp_extensions.h"
#include "toolkit/x509/ocsp_response.h"

namespace vela::fuzz {
namespace {

constexpr std::string_view kNonce = "nonce";

// A null digest means SHA-1. The issuer is fixed, so the subject has to be one that `pki().issuer`
// has issued.
OcspCertIdPtr idOf(const Holder& subject) {
    return OcspCertIdPtr{OCSP_cert_to_id(nullptr, subject.cert.get(), pki().issuer.cert.get())};
}

/// It calls the certificate "rsa" good, and gives the revoked one this status.
std::string response(const Holder& signer, int status, unsigned long flags = 0) {
    const OcspBasicPtr basic{OCSP_BASICRESP_new()};
    // Serves as both thisUpdate and nextUpdate, so a response is current for a single instant.
    // That suffices because the clock stands still.
    const Owned<ASN1_TIME, ASN1_TIME_free> now{X509_gmtime_adj(nullptr, 0)};
    const auto add = [&](const Holder& subject, int itsStatus) {
        // OpenSSL copies the ID and the times into the new entry, so the temporary from `idOf` may
        // go. The entry belongs to `basic`. The reason and the time of revocation count for a
        // revoked status alone.
        return OCSP_basic_add1_status(basic.get(), idOf(subject).get(), itsStatus,
                                      OCSP_REVOKED_STATUS_SUPERSEDED, now.get(), now.get(), nullptr);
    };
    OCSP_SINGLERESP_add1_ext_i2d(add(pki().rsa, V_OCSP_CERTSTATUS_GOOD), NID_id_pkix_OCSP_archiveCutoff,
                                 now.get(), 0, 0);
    add(pki().revoked, status);
    std::string nonce{kNonce};
    OCSP_basic_add1_nonce(basic.get(), reinterpret_cast<std::uint8_t*>(nonce.data()), lengthOf(nonce));
    OCSP_basic_add1_cert(basic.get(), pki().issuer.cert.get());
    // The signature covers the statuses, their extensions and the nonce, so all of them have to be
    // in place before this.
    check(OCSP_basic_sign(basic.get(), signer.cert.get(), signer.key.get(), EVP_sha256(), nullptr, flags));
    return encoded(OcspResponsePtr{OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic.get())}.get(),
                   i2d_OCSP_RESPONSE);
}

// Takes the response over, because the handle that the getters need becomes its owner.
void readExtensions(OcspResponsePtr response) {
    const HandlePtr handle = handleOf(std::move(response));
    OwnedBlob nonce;
    OwnedBlob cutoff;
    QXXCrypt_OCSPRspGetRspExtension(handle.get(), "Nonce", 0, &nonce, nullptr);
    QXXCrypt_OCSPRspGetSingleRspExtensionByOID(handle.get(), "archiveCutoff", 0, &cutoff, nullptr);
}

}  // namespace

Corpus prepare() {
    // What gives a delegate its right to answer is this extended key usage in a certificate from
    // the same issuer. It borrows the root's key instead of having one made.
    const Holder delegate{
        {.issuer = &pki().issuer, .extensions = {"extendedKeyUsage=OCSPSigning"}, .keyOf = &pki().root}};
    // The last seed does call the revoked certificate good, but its signer has no OCSPSigning
    // usage, so it has to be refused like the others.
    return {{
        response(pki().issuer, V_OCSP_CERTSTATUS_REVOKED, OCSP_NOCERTS),
        response(delegate, V_OCSP_CERTSTATUS_REVOKED, OCSP_RESPID_KEY),
        response(delegate, V_OCSP_CERTSTATUS_UNKNOWN),
        response(pki().ec, V_OCSP_CERTSTATUS_GOOD),
    }};
}

void exercise(std::string_view input) {
    OcspResponsePtr response;
    if (decodeOcspResponse(bytesOf(input), response) != kOk) return;
    const OcspCertIdPtr id = idOf(pki().revoked);
    X509* issuer = pki().issuer.cert.get();
    // The same certificate is asked about in three ways: with a nonce, without its issuer, and
    // with the responder named. None may be answered with kOk, however the input was changed.
    for (const OcspQuestion& question : {
             OcspQuestion{.subject = {id.get(), issuer}, .nonce = bytesOf(kNonce)},
             OcspQuestion{.subject = {id.get(), nullptr}},
             OcspQuestion{.subject = {id.get(), issuer}, .responder = issuer},
         }) {
        check(checkOcspResponse(response.get(), question) != kOk);
    }
    // An empty question names no certificate, so either result will do.
    checkOcspResponse(response.get(), {});
    // Comes last, since the move leaves `response` empty.
    readExtensions(std::move(response));
}

}  // namespace vela::fuzz
