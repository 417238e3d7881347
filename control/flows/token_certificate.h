// A certificate read from the token, as the flows use it.
#pragma once

#include "pkcs11/object.h"
#include "toolkit/core/blob.h"
#include "toolkit/core/handle.h"

namespace vela {

/// Empty when the token did not give it.
ByteView derOf(const QXXP11_Object& certificate);

int decodeCertificate(const QXXP11_Object& certificate, HandlePtr& out);

/// Armoured as a CERTIFICATE.
int certificateAsPem(const QXXP11_Object& certificate, QXXCryptBlob& out);

/// Decodes the certificate and reads its key usage, as OpenSSL's KU_ bits.
int readKeyUsage(const QXXP11_Object& certificate, HandlePtr& hCert, int& usage);

}  // namespace vela
