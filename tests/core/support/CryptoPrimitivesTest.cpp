/*
 * Checks the cryptographic building blocks against published test vectors, then checks how they
 * refuse bad input. Vectors pass fixed keys and nonces so that the output can be compared byte for
 * byte; the other tests use generated values and check that the two sides agree. Refusals arrive
 * as a CryptoError, whose kind cryptoFailure extracts.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "core/support/ChaChaPoly.h"
#include "core/support/CryptoError.h"
#include "core/support/Curve25519.h"
#include "core/support/Hkdf.h"
#include "core/support/Sha256.h"
#include "testing/Hex.h"

namespace ravu {
namespace {

using testing::fromHex;
using testing::toHex;
using Kind = CryptoError::Kind;

// Runs the operation and returns the kind of CryptoError it threw. Other exception types pass
// through. If nothing is thrown the failure is recorded first, so the returned underlyingFailure
// cannot make a test pass that expects that very kind.
template <class F>
Kind cryptoFailure(F&& operation) {
    try {
        operation();
    } catch (const CryptoError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no CryptoError";
    return Kind::underlyingFailure;
}

SymmetricKey keyFromHex(std::string_view hex) { return SymmetricKey::fromBytes(fromHex(hex)); }

// std::copy checks no length, so the text must decode to exactly the nonce's size, as the 24
// digits of kRfcNonce do with 12 bytes.
chacha_poly::Nonce nonceFromHex(std::string_view hex) {
    const Bytes bytes = fromHex(hex);
    chacha_poly::Nonce nonce;
    std::copy(bytes.begin(), bytes.end(), nonce.begin());
    return nonce;
}

// RFC 8439, section 2.8.2.
constexpr std::string_view kRfcKey = "808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f";
constexpr std::string_view kRfcNonce = "070000004041424344454647";
constexpr std::string_view kRfcAad = "50515253c0c1c2c3c4c5c6c7";
constexpr std::string_view kRfcPlaintext =
    "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would "
    "be it.";
constexpr std::string_view kRfcCiphertext =
    "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b"
    "1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc"
    "3ff4def08e4b7a9de576d26586cec64b6116";
constexpr std::string_view kRfcTag = "1ae10b594f09e26a7e902ecbd0600691";

TEST(ChaChaPoly, MatchesTheRfc8439AeadVector) {
    // The nonce is passed in here; a chosen one would make the box differ from the vector.
    const Bytes box =
        chacha_poly::seal(keyFromHex(kRfcKey), nonceFromHex(kRfcNonce), asBytes(kRfcPlaintext), fromHex(kRfcAad));
    // The RFC lists ciphertext and tag separately; the box carries the nonce before them.
    EXPECT_EQ(toHex(box), std::string(kRfcNonce) + std::string(kRfcCiphertext) + std::string(kRfcTag));
    EXPECT_EQ(asText(chacha_poly::open(keyFromHex(kRfcKey), box, fromHex(kRfcAad))), kRfcPlaintext);
}

TEST(ChaChaPoly, EmptyAssociatedDataVector) {
    // The same key, nonce and text without associated data, as the protocol seals.
    const Bytes box = chacha_poly::seal(keyFromHex(kRfcKey), nonceFromHex(kRfcNonce), asBytes(kRfcPlaintext));
    // The ciphertext is the same as with associated data and just the tag changes, since that data
    // enters the authentication but not the encryption.
    EXPECT_EQ(toHex(box), std::string(kRfcNonce) + std::string(kRfcCiphertext) + "6a23a4681fd59456aea1d29f82477216");
    // Associated data is authenticated: a box sealed with it does not open without it.
    const Bytes withAad =
        chacha_poly::seal(keyFromHex(kRfcKey), nonceFromHex(kRfcNonce), asBytes(kRfcPlaintext), fromHex(kRfcAad));
    EXPECT_EQ(cryptoFailure([&] { chacha_poly::open(keyFromHex(kRfcKey), withAad); }), Kind::authenticationFailure);
}

TEST(ChaChaPoly, RefusesShortBoxesAndAlteredBytes) {
    const SymmetricKey key = keyFromHex(kRfcKey);
    // Below 28 bytes there is no room for nonce and tag, which is reported as a wrong size and not
    // as a failed authentication.
    for (std::size_t length : {0u, 1u, 27u}) {
        EXPECT_EQ(cryptoFailure([&] { chacha_poly::open(key, Bytes(length, 0)); }), Kind::incorrectParameterSize)
            << length;
    }
    // No nonce is given, so seal supplies one. The box is 5 + 28 = 33 bytes, and the loop alters
    // nonce, ciphertext and tag in turn.
    const Bytes box = chacha_poly::seal(key, asBytes("hello"));
    for (std::size_t i = 0; i < box.size(); ++i) {
        Bytes altered = box;
        altered[i] ^= 0x80;
        EXPECT_EQ(cryptoFailure([&] { chacha_poly::open(key, altered); }), Kind::authenticationFailure) << i;
    }
    // A key of the wrong size is refused when it is made, before it can reach the cipher.
    EXPECT_EQ(cryptoFailure([] { SymmetricKey::fromBytes(Bytes(31, 0)); }), Kind::incorrectKeySize);
}

TEST(Curve25519, MatchesTheRfc7748Vectors) {
    const auto alice =
        Curve25519PrivateKey::fromRaw(fromHex("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb"));
    const auto bob =
        Curve25519PrivateKey::fromRaw(fromHex("5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6"));
    // Public keys are derived from the private ones, so this checks the multiplication of the base
    // point before the agreement itself.
    EXPECT_EQ(toHex(alice.publicKey().raw()), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(toHex(bob.publicKey().raw()), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const std::string shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
    // Each side combines its own private key with the other's public key, and both must reach the
    // RFC's value.
    EXPECT_EQ(toHex(alice.sharedSecret(bob.publicKey())), shared);
    EXPECT_EQ(toHex(bob.sharedSecret(alice.publicKey())), shared);
}

TEST(Curve25519, GeneratedKeysAgreeAndDiffer) {
    const auto first = Curve25519PrivateKey::generate();
    const auto second = Curve25519PrivateKey::generate();
    EXPECT_NE(first.raw(), second.raw());
    // There is no known answer for random keys, so agreement between the two directions is the
    // check.
    EXPECT_EQ(first.sharedSecret(second.publicKey()), second.sharedSecret(first.publicKey()));
}

TEST(Curve25519, RefusesWrongSizesAndSmallOrderPeers) {
    for (std::size_t length : {0u, 31u, 33u}) {
        EXPECT_EQ(cryptoFailure([&] { Curve25519PublicKey::fromRaw(Bytes(length, 9)); }), Kind::incorrectKeySize);
        EXPECT_EQ(cryptoFailure([&] { Curve25519PrivateKey::fromRaw(Bytes(length, 9)); }), Kind::incorrectKeySize);
    }
    // The all-zero point has small order: the agreement would give all zeros and is refused.
    const auto own = Curve25519PrivateKey::generate();
    // fromRaw accepts the 32 zero bytes because their size is right; the refusal comes from
    // sharedSecret.
    EXPECT_EQ(cryptoFailure([&] { own.sharedSecret(Curve25519PublicKey::fromRaw(Bytes(32, 0))); }),
              Kind::underlyingFailure);
}

TEST(Hkdf, MatchesRfc5869TestCase1) {
    // The arguments are input key, salt, info and length. 42 bytes exceed one SHA-256 output of
    // 32, so a second expansion block is needed, of which 10 bytes are used.
    const Bytes okm =
        hkdfSha256(Bytes(22, 0x0b), fromHex("000102030405060708090a0b0c"), fromHex("f0f1f2f3f4f5f6f7f8f9"), 42);
    EXPECT_EQ(toHex(okm), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    // The key form must equal the first 32 bytes of the longer output: in HKDF the requested
    // length just cuts the stream and does not alter it.
    EXPECT_EQ(
        toHex(hkdfSha256Key(Bytes(22, 0x0b), fromHex("000102030405060708090a0b0c"), fromHex("f0f1f2f3f4f5f6f7f8f9"))
                  .bytes()),
        toHex(ByteView(okm).first(32)));
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(toHex(sha256(asBytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Empty input is valid and has a digest of its own.
    EXPECT_EQ(toHex(sha256({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace ravu
