/*
 * Stores and finds the TokenKeyLink in the extra data of the RSA or EC object, not of the
 * EVP_PKEY, so that a method called with just the inner object can reach it.
 */
#include "toolkit/keys/token_key.h"

#include "toolkit/keys/key_parts.h"

namespace vela {
namespace {

constexpr int kApplicationData = 0;

}  // namespace

bool setTokenLink(EVP_PKEY* key, TokenKeyLink* link) {
    if (RSA* rsa = rsaOf(key)) return RSA_set_ex_data(rsa, kApplicationData, link);
    if (EC_KEY* ecKey = ecKeyOf(key)) return EC_KEY_set_ex_data(ecKey, kApplicationData, link);
    return false;
}

TokenKeyLink* tokenLink(const EVP_PKEY* key) {
    if (const RSA* rsa = rsaOf(key)) return tokenLink(rsa);
    if (const EC_KEY* ecKey = ecKeyOf(key)) return tokenLink(ecKey);
    return nullptr;
}

TokenKeyLink* tokenLink(const RSA* rsa) {
    // OpenSSL gives NULL where nothing was attached.
    return static_cast<TokenKeyLink*>(RSA_get_ex_data(rsa, kApplicationData));
}

TokenKeyLink* tokenLink(const EC_KEY* ecKey) {
    return static_cast<TokenKeyLink*>(EC_KEY_get_ex_data(ecKey, kApplicationData));
}

}  // namespace vela
