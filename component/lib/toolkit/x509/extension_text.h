// Short texts from chosen extensions of a certificate.
#pragma once

#include "toolkit/core/handle.h"

namespace vela {

enum ExtensionKind : int {
    kKindCrlLocation = 1,  ///< The first name of the first distribution point.
    kKindPolicy,           ///< Three lines: the first policy, its CPS pointer, its notice text.
    kKindAccessLocation,   ///< The location of the first access description.
    kKindAuthorityKeyId,   ///< The first eight bytes, in hex.
    kKindSubjectKeyId,     ///< Likewise.
    kKindConstraints,      ///< Two lines: 1 for a CA, else 0; the path length in hex, else 0.
    kKindKeyUsage,         ///< The bits as a decimal number.
    kKindAltNames,         ///< "DNS=host,IP Address=10.0.0.1".
    kKindLaterAltNames,    ///< The values of the second and later names, with ',' between them.
    kKindMerchantId,       ///< The content of appleMerchantID.
};

/// The text in a new block for qxxCrypt_free. kBadArgument for another kind, kNotFound without the extension,
/// kMalformedData when it lacks what the kind reads.
int qxxCrypt_CertGetExtensionText(const QXXCryptHandle* hCert, int kind, char** out);

}  // namespace vela
