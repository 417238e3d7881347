// OpenSSL streams in memory.
#pragma once

#include <openssl/bio.h>

#include "support/bytes.h"
#include "support/owned.h"

namespace vela {

/// Owns a stream and every stage behind it.
using BioPtr = Owned<BIO, BIO_free_all>;

/// A stream that reads `bytes` in place. Throws std::bad_alloc.
BioPtr memoryReader(ByteView bytes);

/// An empty stream that keeps what is written to it. Throws std::bad_alloc.
BioPtr memoryWriter();

/// What a memory stream holds, until it is next written to.
ByteView contentOf(BIO* stream);

}  // namespace vela
