/*
 * Seals and opens ChaCha20-Poly1305 boxes laid out as nonce, ciphertext and tag. Both seal forms
 * end in sealWithNonce, which writes into a buffer of the exact size; open wraps openIfAuthentic
 * and throws in place of its empty result. Each thread reuses one OpenSSL context, so an operation
 * must first set key and nonce, then pass associated data, then the text, and then run the final
 * step.
 */
#include "core/support/ChaChaPoly.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <climits>

#include "core/support/CryptoError.h"
#include "core/support/OpenSslHandles.h"
#include "core/support/SystemRandom.h"

namespace ravu::chacha_poly {

namespace {

// Fetched once: the implicit fetch behind EVP_chacha20_poly1305() would repeat on every init.
const EVP_CIPHER* cipher() {
    static const openssl::CipherPtr fetched{EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr)};
    if (!fetched) openssl::fail();
    return fetched.get();
}

openssl::CipherContextPtr newContext() {
    openssl::CipherContextPtr context{EVP_CIPHER_CTX_new()};
    // The 1 selects encryption just as a start; the init call of each operation sets the direction
    // again along with key and nonce.
    if (!context || EVP_CipherInit_ex2(context.get(), cipher(), nullptr, nullptr, 1, nullptr) != 1) openssl::fail();
    return context;
}

// One context per thread, bound to the cipher once and only re-keyed per call: naming the cipher
// again on every init would rebuild OpenSSL's state and double the cost of a small seal.
EVP_CIPHER_CTX* threadContext() {
    thread_local const openssl::CipherContextPtr context = newContext();
    return context.get();
}

// EVP takes int lengths; longer inputs go through in pieces.
void update(EVP_CIPHER_CTX* context, std::uint8_t* out, ByteView in) {
    // With 3 GiB of input this makes three pieces of 1073741823 bytes and one of 3.
    constexpr std::size_t kPiece = INT_MAX / 2;
    for (std::size_t done = 0; done < in.size();) {
        const std::size_t piece = std::min(kPiece, in.size() - done);
        int written = 0;
        if (EVP_CipherUpdate(context, out + done, &written, in.data() + done, static_cast<int>(piece)) != 1 ||
            static_cast<std::size_t>(written) != piece) {
            openssl::fail();
        }
        done += piece;
    }
}

void authenticateOnly(EVP_CIPHER_CTX* context, ByteView associatedData) {
    if (associatedData.empty()) return;
    // A null output pointer marks the input as associated data. It goes in as one call, so more
    // than INT_MAX bytes are refused.
    int written = 0;
    if (associatedData.size() > INT_MAX || EVP_CipherUpdate(context, nullptr, &written, associatedData.data(),
                                                            static_cast<int>(associatedData.size())) != 1) {
        openssl::fail();
    }
}

void sealWithNonce(const SymmetricKey& key, const Nonce& nonce, ByteView plaintext, ByteView associatedData,
                   std::span<std::uint8_t> box) {
    if (box.size() != plaintext.size() + kOverhead) throw CryptoError(CryptoError::Kind::incorrectParameterSize);
    EVP_CIPHER_CTX* context = threadContext();
    // The null cipher keeps the one the context is bound to. Setting key and nonce restarts the
    // state, whatever the last call on this thread left behind.
    if (EVP_EncryptInit_ex2(context, nullptr, key.bytes().data(), nonce.data(), nullptr) != 1) openssl::fail();

    authenticateOnly(context, associatedData);
    std::copy(nonce.begin(), nonce.end(), box.begin());
    std::uint8_t* ciphertext = box.data() + kNonceSize;
    std::uint8_t* tag = ciphertext + plaintext.size();
    update(context, ciphertext, plaintext);
    int finalLength = 0;
    if (EVP_EncryptFinal_ex(context, tag, &finalLength) != 1 || finalLength != 0) openssl::fail();
    // The tag can be fetched only after the final step has completed it.
    if (EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(kTagSize), tag) != 1) openssl::fail();
}

}  // namespace

// The caller picks the nonce and must never use the same one twice with a key, as that breaks both
// the secrecy and the authentication of the boxes.
Bytes seal(const SymmetricKey& key, const Nonce& nonce, ByteView plaintext, ByteView associatedData) {
    Bytes box(plaintext.size() + kOverhead);
    sealWithNonce(key, nonce, plaintext, associatedData, box);
    return box;
}

Bytes seal(const SymmetricKey& key, ByteView plaintext) {
    Bytes box(plaintext.size() + kOverhead);
    sealInto(key, plaintext, box);
    return box;
}

void sealInto(const SymmetricKey& key, ByteView plaintext, std::span<std::uint8_t> box) {
    Nonce nonce;
    fillPooledRandom(nonce);
    sealWithNonce(key, nonce, plaintext, {}, box);
}

Bytes open(const SymmetricKey& key, ByteView combined, ByteView associatedData) {
    // openIfAuthentic gives the same empty result for a short box as for a wrong tag, so the
    // length is tested here to give it its own error.
    if (combined.size() < kOverhead) throw CryptoError(CryptoError::Kind::incorrectParameterSize);
    auto plaintext = openIfAuthentic(key, combined, associatedData);
    if (!plaintext) throw CryptoError(CryptoError::Kind::authenticationFailure);
    return std::move(*plaintext);
}

std::optional<Bytes> openIfAuthentic(const SymmetricKey& key, ByteView combined, ByteView associatedData) {
    if (combined.size() < kOverhead) return std::nullopt;
    const ByteView nonce = combined.first(kNonceSize);
    // A box of 33 bytes splits into 12 of nonce, 5 of ciphertext and 16 of tag; one of exactly 28
    // has an empty text.
    const ByteView ciphertext = combined.subspan(kNonceSize, combined.size() - kOverhead);
    std::array<std::uint8_t, kTagSize> tag;
    std::copy(combined.end() - kTagSize, combined.end(), tag.begin());

    EVP_CIPHER_CTX* context = threadContext();
    if (EVP_DecryptInit_ex2(context, nullptr, key.bytes().data(), nonce.data(), nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(kTagSize), tag.data()) != 1) {
        openssl::fail();
    }
    authenticateOnly(context, associatedData);
    Bytes plaintext(ciphertext.size());
    update(context, plaintext.data(), ciphertext);
    std::array<std::uint8_t, 1> noOutput;  // a stream cipher writes nothing at the end
    int finalLength = 0;
    if (EVP_DecryptFinal_ex(context, noOutput.data(), &finalLength) != 1) {
        // The text was decrypted before the tag was checked: wipe it.
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        // OpenSSL's error queue belongs to the thread, so an entry left here could be taken for
        // the cause of a later failure.
        ERR_clear_error();
        return std::nullopt;
    }
    return plaintext;
}

}  // namespace ravu::chacha_poly
