#include "toolkit/core/memory_stream.h"

#include <new>

namespace vela {
namespace {

BioPtr own(BIO* stream) {
    if (!stream) throw std::bad_alloc{};
    return BioPtr{stream};
}

}  // namespace

BioPtr memoryReader(ByteView bytes) {
    // OpenSSL refuses a NULL pointer even for no bytes.
    return own(bytes.empty() ? BIO_new_mem_buf("", 0) : BIO_new_mem_buf(bytes.data(), lengthOf(bytes)));
}

BioPtr memoryWriter() {
    return own(BIO_new(BIO_s_mem()));
}

ByteView contentOf(BIO* stream) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(stream, &data);
    return bytesOf(data, toInt(length));
}

}  // namespace vela
