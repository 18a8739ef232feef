// Seal + open through our wrapper beside the same work done with raw OpenSSL EVP calls, for a
// 16-byte input datagram and 1 KiB and 64 KiB control frames. Both draw their nonces from the same
// pooled kernel random source, so only the wrapper differs.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "RatioReporter.h"
#include "core/protocol/RavuSecurity.h"
#include "core/support/SystemRandom.h"

namespace {

using ravu::Bytes;
using ravu::ByteView;

// Drawn once during static initialisation and used by both sides, so ours and the raw calls work
// under the same key.
const Bytes kSecret = ravu::RavuCipher::generateSecret();

// Building the cipher and the datagram stays outside the timed loop; an iteration is one seal and
// one open of the resulting box.
void ravuDatagram(benchmark::State& state) {
    const ravu::RavuCipher cipher(kSecret);
    const Bytes datagram(16, 0x01);
    for (auto _ : state) {
        const Bytes box = cipher.seal(datagram);
        benchmark::DoNotOptimize(cipher.open(box));
    }
    // Counts plaintext only, so the nonce and tag bytes do not raise the reported throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * datagram.size()));
}

void ravuFrame(benchmark::State& state) {
    const ravu::RavuCipher cipher(kSecret);
    const Bytes json(static_cast<std::size_t>(state.range(0)), '{');
    for (auto _ : state) {
        const Bytes frame = ravu::RavuFrameCodec::sealFrame(json, cipher);
        // Takes the length from the 4-byte header as a receiver would, so parsing it is part of
        // our measured time; rawFrame just skips those bytes.
        const auto length = ravu::RavuFrameCodec::readFrameLength(ByteView(frame).first(4));
        benchmark::DoNotOptimize(cipher.open(ByteView(frame).subspan(4, static_cast<std::size_t>(length))));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

// What a careful caller writes with EVP alone: one fetched cipher bound to one context once, the
// nonce from the same pooled source as ours, the box laid out as nonce, ciphertext, tag.
struct RawEvp {
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "ChaCha20-Poly1305", nullptr);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    RawEvp() {
        // Binds the algorithm without key or nonce. The later init calls pass a null cipher to
        // keep this binding and supply only key and nonce, which spares a fetch per message.
        if (EVP_CipherInit_ex2(context, cipher, nullptr, nullptr, 1, nullptr) != 1) throw std::runtime_error("init");
    }
    ~RawEvp() {
        EVP_CIPHER_CTX_free(context);
        EVP_CIPHER_free(cipher);
    }

    Bytes seal(ByteView plaintext, std::size_t headerLength) {
        // One allocation holds header, 12-byte nonce, ciphertext and 16-byte tag: 1024 bytes of
        // plaintext with a 4-byte header make 1056.
        Bytes out(headerLength + 12 + plaintext.size() + 16);
        std::uint8_t* nonce = out.data() + headerLength;
        std::uint8_t* ciphertext = nonce + 12;
        int length = 0;
        // The nonce is written straight into its place in the box and must be there before the
        // init call reads it; sealing again under the same key needs a new one.
        ravu::fillPooledRandom(std::span(nonce, 12));
        if (EVP_EncryptInit_ex2(context, nullptr, kSecret.data(), nonce, nullptr) != 1 ||
            EVP_EncryptUpdate(context, ciphertext, &length, plaintext.data(), static_cast<int>(plaintext.size())) !=
                1 ||
            EVP_EncryptFinal_ex(context, ciphertext + length, &length) != 1 ||
            EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_GET_TAG, 16, ciphertext + plaintext.size()) != 1) {
            throw std::runtime_error("seal");
        }
        const std::size_t box = out.size() - headerLength;
        // Writes the box length, header excluded, most significant byte first: 1052 becomes 00 00
        // 04 1C. With a header length of 0 the loop does nothing.
        for (std::size_t i = 0; i < headerLength; ++i)
            out[i] = static_cast<std::uint8_t>(box >> (8 * (headerLength - 1 - i)));
        return out;
    }

    Bytes open(ByteView box) {
        // 28 is the nonce plus the tag, so the 44-byte box of a datagram gives back 16 bytes; a
        // box must hold at least those 28.
        Bytes plaintext(box.size() - 28);
        std::uint8_t tag[16];
        // The control call takes a non-const pointer, while the box is a read-only view, hence the
        // copy.
        std::copy(box.end() - 16, box.end(), tag);
        int length = 0;
        std::uint8_t end[1];
        // Switches the context that seal also uses to decryption. The final call checks the tag,
        // so plaintext is returned only after it succeeds.
        if (EVP_DecryptInit_ex2(context, nullptr, kSecret.data(), box.data(), nullptr) != 1 ||
            EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_AEAD_SET_TAG, 16, tag) != 1 ||
            EVP_DecryptUpdate(context, plaintext.data(), &length, box.data() + 12,
                              static_cast<int>(plaintext.size())) != 1 ||
            EVP_DecryptFinal_ex(context, end, &length) != 1) {
            throw std::runtime_error("open");
        }
        return plaintext;
    }
};

void rawDatagram(benchmark::State& state) {
    RawEvp evp;
    const Bytes datagram(16, 0x01);
    for (auto _ : state) {
        // Header length 0 leaves the bare box, which open takes whole.
        const Bytes box = evp.seal(datagram, 0);
        benchmark::DoNotOptimize(evp.open(box));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * datagram.size()));
}

void rawFrame(benchmark::State& state) {
    RawEvp evp;
    const Bytes json(static_cast<std::size_t>(state.range(0)), '{');
    for (auto _ : state) {
        const Bytes frame = evp.seal(json, 4);
        benchmark::DoNotOptimize(evp.open(ByteView(frame).subspan(4)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

BENCHMARK(ravuDatagram)->Name("datagram16/ours");
BENCHMARK(rawDatagram)->Name("datagram16/reference");
// The argument reaches the function as state.range(0), the plaintext size in bytes; the datagram
// pair has its size fixed inside.
BENCHMARK(ravuFrame)->Name("frame1KiB/ours")->Arg(1024);
BENCHMARK(rawFrame)->Name("frame1KiB/reference")->Arg(1024);
BENCHMARK(ravuFrame)->Name("frame64KiB/ours")->Arg(64 * 1024);
BENCHMARK(rawFrame)->Name("frame64KiB/reference")->Arg(64 * 1024);

}  // namespace

int main(int argc, char** argv) { return ravu::bench::runWithRatios(argc, argv); }
