/*
 * Encrypts and decrypts messages with the key, IV and OpenSSL context that a handle keeps. Each
 * public step wraps the handle's state in a short-lived Cipher for one direction, so what carries
 * over from init to update to final is the context and the count of bytes in an unfinished block.
 * An init must come first and in the same direction, or the later steps fail. encryptMessage and
 * decryptMessage join update and final, and the two one-call functions make a temporary handle and
 * run all steps on it.
 */
#include "toolkit/keys/cipher.h"

#include "support/guard.h"
#include "support/log.h"

namespace vela {
namespace {

constexpr char kLogSource[] = "QXXCrypt";

/// What padding and an appended tag can add to a message.
constexpr std::size_t kMostGrowth = 32;

// `encrypts` goes to OpenSSL as its direction argument, and `failure` is what a refused step of
// that direction returns.
struct Direction {
    int encrypts;
    const char* name;
    int failure;
};

constexpr Direction kEncrypt{1, "Encrypt", kEncryptionFailed};
constexpr Direction kDecrypt{0, "Decrypt", kDecryptionFailed};

/// The steps of a message in one direction, over a handle's state.
class Cipher {
public:
    // Holds only references and a pointer into the handle's state, so copies of it work on the
    // same message. It must not outlive that state.
    Cipher(QXXCryptCipherContext& state, const Direction& direction)
        : state_(state), context_(state.context.get()), direction_(direction) {}

    bool isGcm() const { return EVP_CIPHER_get_mode(state_.cipher) == EVP_CIPH_GCM_MODE; }

    int start(const void* iv, ByteView aad, ByteView tag, int flags) {
        // Drops whatever an earlier message left, finished or not, so one handle can serve many
        // messages.
        EVP_CIPHER_CTX_reset(context_);
        state_.partialBlock = 0;
        const SecretBytes fullIv = ivOfMessage(iv);
        const int result = isGcm() ? startGcm(fullIv, aad, tag) : startPlain(fullIv);
        if (result == kOk) {
            // Comes after the init because the reset above puts padding back to its default, which
            // is on.
            EVP_CIPHER_CTX_set_padding(context_, !(flags & kCipherNoPadding));
        } else {
            EVP_CIPHER_CTX_reset(context_);  // So that no step follows on half a start.
        }
        return result;
    }

    int update(ByteView in, std::uint8_t* out, int& outLength) {
        if (!isStarted() || !EVP_CipherUpdate(context_, out, &outLength, in.data(), lengthOf(in))) {
            return stepFailed("Update");
        }
        // Counts the bytes past the last full block. With blocks of 16, an update of 20 bytes
        // leaves 4 and a further 12 bring it back to 0. GCM has a block size of 1, so there it
        // stays 0.
        state_.partialBlock = (state_.partialBlock + in.size()) % EVP_CIPHER_get_block_size(state_.cipher);
        return kOk;
    }

    int finish(std::uint8_t* out, int& outLength, int flags) {
        outLength = 0;
        // Tests the flags of this call, while the padding itself was set by the flags of the
        // start, so both calls need the same value. Without this test a partial block would come
        // back as a cipher failure and not as a bad argument.
        if (flags & kCipherNoPadding && state_.partialBlock != 0) return kBadArgument;
        return isStarted() && EVP_CipherFinal_ex(context_, out, &outLength) ? kOk : stepFailed("Final");
    }

    int readTag(std::uint8_t* tag) {
        // OpenSSL has the tag only once the final step has run, so call finish first.
        if (!control(EVP_CTRL_GCM_GET_TAG, kGcmTagSize, tag)) return failed("Get tag");
        QX_TRACE();
        qxlog_hexdump(kLogDebug, "rtag", tag, kGcmTagSize);
        return kOk;
    }

private:
    /// A GCM nonce is as long as the handle's; any other IV as long as the cipher's, whatever the handle was
    /// made with.
    int ivLength() const { return isGcm() ? lengthOf(state_.iv) : EVP_CIPHER_get_iv_length(state_.cipher); }

    /// The IV given to the start, else the handle's, at ivLength.
    SecretBytes ivOfMessage(const void* given) const {
        const int length = ivLength();
        if (given) {
            const ByteView bytes = bytesOf(given, length);
            return {bytes.begin(), bytes.end()};
        }
        SecretBytes iv = state_.iv;
        iv.resize(length);
        return iv;
    }

    int startPlain(ByteView iv) {
        return init(state_.cipher, state_.key.data(), iv.data()) ? kOk : stepFailed("Init");
    }

    // The order matters. The cipher is chosen first without a key, then the nonce length is set,
    // and only then are key and nonce given, since OpenSSL reads as many nonce bytes as the length
    // says at that moment.
    int startGcm(ByteView iv, ByteView aad, ByteView tag) {
        // OpenSSL would accept a shorter GCM tag and compare only those bytes, so a tag of 8 is
        // refused here. An empty one passes, as encryption has none yet.
        if (!tag.empty() && tag.size() < kGcmTagSize) return kBadArgument;
        if (!init(state_.cipher, nullptr, nullptr)) return stepFailed("Init");
        if (!control(EVP_CTRL_GCM_SET_IVLEN, lengthOf(iv), nullptr)) return failed("IV length set");
        if (!init(nullptr, state_.key.data(), iv.data())) return failed("Key/IV set");
        if (!direction_.encrypts &&
            (tag.empty() || !control(EVP_CTRL_GCM_SET_TAG, lengthOf(tag), tag.data()))) {
            return failed("Set tag");
        }
        int ignored = 0;
        // A null output tells OpenSSL that these bytes are additional data: they count towards the
        // tag and produce no output. They must go in before any of the message.
        if (!aad.empty() && !EVP_CipherUpdate(context_, nullptr, &ignored, aad.data(), lengthOf(aad))) {
            return failed("AAD set");
        }
        return kOk;
    }

    bool init(const EVP_CIPHER* cipher, const std::uint8_t* key, const std::uint8_t* iv) {
        return EVP_CipherInit_ex(context_, cipher, nullptr, key, iv, direction_.encrypts);
    }

    // OpenSSL takes one non-const pointer both for reading and for writing, hence the cast.
    // Setting a tag reads through it; fetching one writes, so `data` must then be writable.
    bool control(int command, int length, const void* data) {
        return EVP_CIPHER_CTX_ctrl(context_, command, length, const_cast<void*>(data)) > 0;
    }

    // After a reset the context has no cipher, which stops a step without an init. The second test
    // stops a mix of directions: QXXCrypt_DecryptUpdate after QXXCrypt_EncryptInit gives
    // kDecryptionFailed.
    bool isStarted() const {
        return EVP_CIPHER_CTX_get0_cipher(context_) &&
               EVP_CIPHER_CTX_is_encrypting(context_) == direction_.encrypts;
    }

    int failed(const char* action) const {
        QX_DEBUG("%s failed", action);
        return direction_.failure;
    }

    int stepFailed(const char* step) const {
        QX_DEBUG("%s%s failed", direction_.name, step);
        return direction_.failure;
    }

    QXXCryptCipherContext& state_;
    EVP_CIPHER_CTX* context_;
    const Direction& direction_;
};

/// The frame of the public steps.
template <class Step>
int runStep(QXXCryptHandle* hKey, const Direction& direction, Step step, CallSite site = {}) {
    return withObject<QXXCryptCipherContext>(
        hKey, "hKey",
        [&](QXXCryptCipherContext* state) {
            return step(Cipher{*state, direction});
        },
        site);
}

int runUpdate(QXXCryptHandle* hKey, const Direction& direction, const void* in, int inLength,
              std::uint8_t* out, int* outLength, CallSite site = {}) {
    const auto step = [&](Cipher cipher) {
        if (!isRange(in, inLength) || !out || !outLength) return kBadArgument;
        return cipher.update(bytesOf(in, inLength), out, *outLength);
    };
    return runStep(hKey, direction, step, site);
}

}  // namespace

int QXXCrypt_EncryptInit(QXXCryptHandle* hKey, const void* iv, const void* aad, int aadLength, int flags) {
    return runStep(hKey, kEncrypt, [&](Cipher cipher) {
        if (!isRange(aad, aadLength)) return kBadArgument;
        return cipher.start(iv, bytesOf(aad, aadLength), {}, flags);
    });
}

int QXXCrypt_EncryptUpdate(QXXCryptHandle* hKey, const void* in, int inLength, std::uint8_t* out,
                           int* outLength, int /*flags*/) {
    return runUpdate(hKey, kEncrypt, in, inLength, out, outLength);
}

int QXXCrypt_EncryptFinal(QXXCryptHandle* hKey, std::uint8_t* tag, int tagLength, std::uint8_t* out,
                          int* outLength, int flags) {
    return runStep(hKey, kEncrypt, [&](Cipher cipher) {
        if (!out || !outLength) return kBadArgument;
        if (!cipher.isGcm()) return cipher.finish(out, *outLength, flags);

        // A null tag or a length of zero or less means append. A length from 1 to 15 is refused
        // before the final step runs, so the call can be repeated with a larger buffer.
        const bool appended = !tag || tagLength <= 0;
        if (!appended && tagLength < kGcmTagSize) return kBadArgument;
        QX_TRY(cipher.finish(out, *outLength, flags));
        // GCM gives no bytes in its final step, so an appended tag follows directly on the text of
        // the updates and *outLength becomes 16.
        QX_TRY(cipher.readTag(appended ? out + *outLength : tag));
        if (appended) *outLength += kGcmTagSize;
        return kOk;
    });
}

int QXXCrypt_DecryptInit(QXXCryptHandle* hKey, const void* iv, const void* aad, int aadLength,
                         const void* tag, int tagLength, int flags) {
    return runStep(hKey, kDecrypt, [&](Cipher cipher) {
        if (!isRange(aad, aadLength)) return kBadArgument;
        return cipher.start(iv, bytesOf(aad, aadLength), bytesOf(tag, tagLength), flags);
    });
}

int QXXCrypt_DecryptUpdate(QXXCryptHandle* hKey, const void* in, int inLength, std::uint8_t* out,
                           int* outLength, int /*flags*/) {
    return runUpdate(hKey, kDecrypt, in, inLength, out, outLength);
}

int QXXCrypt_DecryptFinal(QXXCryptHandle* hKey, std::uint8_t* out, int* outLength, int flags) {
    return runStep(hKey, kDecrypt, [&](Cipher cipher) {
        return out && outLength ? cipher.finish(out, *outLength, flags) : kBadArgument;
    });
}

int encryptMessage(QXXCryptHandle* hKey, ByteView message, std::uint8_t* tag, int tagLength, int flags,
                   OwnedBlob& out) {
    // Enough for either kind of growth: 20 bytes reserve 52, while CBC with blocks of 16 pads them
    // to 32 and GCM with an appended tag needs 36.
    QX_TRY(reserveBlob(out, message.size() + kMostGrowth));
    int body = 0;
    int end = 0;
    QX_TRY(QXXCrypt_EncryptUpdate(hKey, message.data(), lengthOf(message), out.data, &body, flags));
    QX_TRY(QXXCrypt_EncryptFinal(hKey, tag, tagLength, out.data + body, &end, flags));
    out.length = body + end;
    return kOk;
}

int decryptMessage(QXXCryptHandle* hKey, ByteView ciphertext, int flags, OwnedBlob& out) {
    // A decrypting update may write up to one block more than it is given, because a block held
    // back earlier can come out with it.
    SecretBytes text(ciphertext.size() + EVP_MAX_BLOCK_LENGTH);
    int body = 0;
    int end = 0;
    QX_TRY(QXXCrypt_DecryptUpdate(hKey, ciphertext.data(), lengthOf(ciphertext), text.data(), &body, flags));
    // The result is kept and not returned at once, so that the text reaches `out` even when the
    // padding or the tag is wrong. `end` is then 0 and only the bytes of the update are copied.
    const int result = QXXCrypt_DecryptFinal(hKey, text.data() + body, &end, flags);
    QX_TRY(writeBlob(out, bytesOf(text.data(), body + end)));
    return result;
}

int QXXCrypt_SymEncrypt(int algorithm, const void* data, int length, const void* key, int keyLength,
                        const void* iv, int ivLength, const void* aad, int aadLength, int mode, int flags,
                        std::uint8_t* tag, int tagLength, std::uint8_t** out, int* outLength) {
    return guarded([&] {
        if (!isRange(data, length) || !out || !outLength) return kBadArgument;
        HandlePtr hKey;
        QX_TRY(QXXCrypt_CreateSymKey(algorithm, key, keyLength, iv, ivLength, mode, outPtr(hKey)));
        // The IV is already in the handle, so none is given here. For GCM its length there also
        // sets the nonce length.
        QX_TRY(QXXCrypt_EncryptInit(hKey.get(), nullptr, aad, aadLength, flags));
        OwnedBlob ciphertext;
        // The caller's outputs are written only after this succeeds; on an earlier return they
        // stay as they were.
        QX_TRY(encryptMessage(hKey.get(), bytesOf(data, length), tag, tagLength, flags, ciphertext));
        *outLength = ciphertext.length;
        *out = ciphertext.release().data;
        return kOk;
    });
}

int QXXCrypt_SymDecrypt(int algorithm, const void* data, int length, const void* key, int keyLength,
                        const void* iv, int ivLength, const void* aad, int aadLength, const void* tag,
                        int tagLength, int mode, int flags, std::uint8_t** out, int* outLength) {
    return guarded([&] {
        if (!isRange(data, length) || !out || !outLength) return kBadArgument;
        HandlePtr hKey;
        QX_TRY(QXXCrypt_CreateSymKey(algorithm, key, keyLength, iv, ivLength, mode, outPtr(hKey)));
        QX_TRY(QXXCrypt_DecryptInit(hKey.get(), nullptr, aad, aadLength, tag, tagLength, flags));
        OwnedBlob text;
        const int result = decryptMessage(hKey.get(), bytesOf(data, length), flags, text);
        // Without data the failure came before any text was stored, and the caller's outputs are
        // left alone. With data they are set even though `result` may be an error.
        if (text.data) {
            *outLength = text.length;
            *out = text.release().data;
        }
        return result;
    });
}

}  // namespace vela
