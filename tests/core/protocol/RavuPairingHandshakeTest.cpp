/*
 * Exercises the pairing exchange from both ends: a client sends a request with its public key, the
 * host seals a payload for that key and request, and the client opens it with its private key.
 * Around this the tests check the four-digit verification code and the frame that carries
 * messages, which is four magic bytes, a four-byte big-endian length and JSON. Failures come as
 * different exception types depending on the stage: RavuProtocolError for bad base64 or an
 * oversized frame, CryptoError for keys and sealed boxes, and EncodingError or DecodingError for
 * JSON. With the address sanitizer on, a further test watches freed memory for the plaintext.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "core/protocol/ProtocolFailure.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "core/protocol/RavuProtocolError.h"
#include "core/support/Base64.h"
#include "core/support/CryptoError.h"
#include "testing/Hex.h"

namespace ravu {
namespace {

using testing::fromHex;
using Handshake = RavuPairingHandshake;

// Parsing yields an optional that is dereferenced unchecked, so these literals must stay valid
// UUIDs. The constants are initialised in order of definition, which lets kPayload below use
// kHostID.
const Uuid kHostID = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const Uuid kRequestID = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");

const RavuPairingPayload kPayload =
    RavuPairingPayload::make(kHostID, "Studio", Bytes(32, 0x11), 47820, 47821, {"studio.local", "192.168.1.20"});

// Runs the operation and returns the kind of the CryptoError it throws; exceptions of other types
// pass through to the test framework.
template <class F>
CryptoError::Kind cryptoFailure(F&& operation) {
    try {
        operation();
    } catch (const CryptoError& error) {
        return error.kind();
    }
    // The return below merely satisfies the signature. This recorded failure is what matters,
    // because one test expects that very kind and would otherwise pass when nothing was thrown.
    ADD_FAILURE() << "no CryptoError";
    return CryptoError::Kind::underlyingFailure;
}

// For faults reported as a protocol error before any cryptography fails. It is distinct from
// CryptoError::Kind::authenticationFailure, which cryptoFailure reports for a box that does not
// open.
template <class F>
bool failsAuthentication(F&& operation) {
    return testing::protocolFailure(operation) == RavuProtocolError::Code::authenticationFailed;
}

// Stands for the requesting device. A new instance generates its own key pair, but the request ID
// is the same constant, so two clients differ in their keys alone.
struct Client {
    Curve25519PrivateKey privateKey = Curve25519PrivateKey::generate();
    PairRequest request() const {
        return PairRequest::make(kRequestID, "Ana's phone", ClientPlatform::iPhone, privateKey.publicKey().raw());
    }
};

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                                         void (*)(const volatile void*));
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void*);

// Counts heap blocks freed while it watches that still hold `needle`: memory handed back with a
// secret in it. Built on the address sanitizer's free hook, which sees each block before it goes.
class FreedMemoryWatch {
public:
    // The needle is stored and the counter reset before watching starts, because onFree reads them
    // as soon as the flag is set. State is static since the hook is a plain function without an
    // object, so two watches must not overlap.
    explicit FreedMemoryWatch(std::string needle) {
        // A function-local static registers the hooks once per process. They stay registered after
        // a watch ends, and the flag then turns onFree into a no-op.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&onAllocate, &onFree) != 0;
        EXPECT_TRUE(installed);
        s_needle = std::move(needle);
        s_hits = 0;
        s_watching = true;
    }
    ~FreedMemoryWatch() { s_watching = false; }

    int hits() const { return s_hits; }

private:
    // The hooks are registered as a pair, so the allocation side needs a function even though it
    // has nothing to do.
    static void onAllocate(const volatile void*, std::size_t) {}
    static void onFree(const volatile void* block) {
        if (!s_watching || block == nullptr) return;
        const auto* bytes = const_cast<const void*>(block);
        // The hook receives just a pointer, so the block's size has to come from the sanitizer.
        const std::size_t size = __sanitizer_get_allocated_size(block);
        // A block counts once, and only if it holds the whole needle; a fragment of the plaintext
        // does not match. The search itself allocates nothing, which matters inside a free hook.
        if (::memmem(bytes, size, s_needle.data(), s_needle.size()) != nullptr) ++s_hits;
    }

    static inline std::atomic<bool> s_watching{false};
    static inline std::string s_needle;
    static inline std::atomic<int> s_hits{0};
};

// The approval's plaintext carries the pairing secret: once sealed, no copy of it is handed back
// to the heap as it stands.
TEST(RavuPairingHandshake, SealingWipesThePlaintext) {
    const Client client;
    // This copy and the approval are declared outside the inner block so that they are released
    // after the watch has ended; freeing the copy earlier would count as a hit.
    const std::string plaintext = encodeJsonText(kPayload);
    std::optional<PairApproved> approval;
    {
        const FreedMemoryWatch watch(plaintext);
        approval = Handshake::sealApproval(client.request(), kPayload);
        EXPECT_EQ(watch.hits(), 0);
    }
    // Opening recreates the plaintext, so it happens after the watch is gone.
    EXPECT_EQ(Handshake::openApproval(*approval, client.privateKey), kPayload);
}
#endif

TEST(RavuPairingHandshake, VerificationCodesKeepFourDigits) {
    // Expected codes from an independent SHA-256; keys of any length are hashed as received.
    const std::pair<const char*, const char*> cases[] = {
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "6349"},
        {"000002b1", "0008"},  // v below 10
        {"00018a2d", "0258"},  // digest starts 01 02: the first byte is the high byte
        {"0000eea5", "5535"},  // v = 65535
        {"", "1253"},
    };
    for (const auto& [key, code] : cases) {
        EXPECT_EQ(Handshake::verificationCode(fromHex(key), kHostID), code) << key;
        EXPECT_EQ(Handshake::verificationCode(fromHex(key), kHostID), code) << "same input, same code";
    }
}

TEST(RavuPairingHandshake, ApprovalsOpenOnlyForTheirClientAndRequest) {
    const Client client;
    const PairApproved first = Handshake::sealApproval(client.request(), kPayload);
    // Sealing the same input twice must give a different host key and a different box, so
    // approvals cannot be compared with each other for equality.
    const PairApproved second = Handshake::sealApproval(client.request(), kPayload);
    EXPECT_EQ(first.requestID, kRequestID);
    EXPECT_NE(first.hostPublicKeyBase64, second.hostPublicKeyBase64);
    EXPECT_NE(first.encryptedPayloadBase64, second.encryptedPayloadBase64);
    EXPECT_EQ(base64Decode(first.hostPublicKeyBase64)->size(), 32u);
    // The sealed box is 28 bytes longer than the JSON it carries.
    EXPECT_EQ(base64Decode(first.encryptedPayloadBase64)->size(), encodeJsonText(kPayload).size() + 28);
    EXPECT_EQ(Handshake::openApproval(first, client.privateKey), kPayload);
    EXPECT_EQ(Handshake::openApproval(second, client.privateKey), kPayload);

    PairApproved changedRequest = first;
    // Nothing but the ID changes, and the keys still match; opening fails because the box is bound
    // to the request ID it was sealed for.
    changedRequest.requestID = Uuid::random();
    EXPECT_EQ(cryptoFailure([&] { Handshake::openApproval(changedRequest, client.privateKey); }),
              CryptoError::Kind::authenticationFailure);
    const Client stranger;
    EXPECT_EQ(cryptoFailure([&] { Handshake::openApproval(first, stranger.privateKey); }),
              CryptoError::Kind::authenticationFailure);

    // The payload's secret length is not the approval's business.
    const auto shortSecret = RavuPairingPayload::make(kHostID, "Studio", Bytes(5, 1), 1, 2, {});
    EXPECT_EQ(Handshake::openApproval(Handshake::sealApproval(client.request(), shortSecret), client.privateKey),
              shortSecret);
}

TEST(RavuPairingHandshake, SealingRefusesBadClientKeys) {
    PairRequest request = Client{}.request();
    // Base64 decoding is strict: stray characters, surplus padding and missing padding are all
    // refused, and as a protocol error.
    for (const char* notBase64 : {"not base64", "AAAA=", "AAA"}) {
        request.clientPublicKeyBase64 = notBase64;
        EXPECT_TRUE(failsAuthentication([&] { Handshake::sealApproval(request, kPayload); })) << notBase64;
    }
    // Valid base64 of the wrong length gets past decoding and fails one step later, as a key size
    // error on either side of 32.
    for (std::size_t length : {31u, 33u}) {
        request.clientPublicKeyBase64 = base64Encode(Bytes(length, 9));
        EXPECT_EQ(cryptoFailure([&] { Handshake::sealApproval(request, kPayload); }),
                  CryptoError::Kind::incorrectKeySize)
            << length;
    }
    request.clientPublicKeyBase64 = base64Encode(Bytes(32, 0));  // small order: no agreement
    EXPECT_EQ(cryptoFailure([&] { Handshake::sealApproval(request, kPayload); }), CryptoError::Kind::underlyingFailure);

    RavuPairingPayload unencodable = kPayload;
    // The byte 0xFF cannot occur in UTF-8, so the payload has no JSON form. The client key is
    // valid here, which leaves encoding as the cause.
    unencodable.hostName = "\xFF";
    EXPECT_THROW(Handshake::sealApproval(Client{}.request(), unencodable), EncodingError);
}

TEST(RavuPairingHandshake, OpeningRefusesBadFields) {
    const Client client;
    const PairApproved approval = Handshake::sealApproval(client.request(), kPayload);

    // The copy is reset from the good approval before each change, so a single field is at fault
    // in each check.
    PairApproved broken = approval;
    broken.hostPublicKeyBase64 = "!";
    EXPECT_TRUE(failsAuthentication([&] { Handshake::openApproval(broken, client.privateKey); }));
    broken = approval;
    broken.encryptedPayloadBase64 = "AAAAA";
    EXPECT_TRUE(failsAuthentication([&] { Handshake::openApproval(broken, client.privateKey); }));

    broken = approval;
    broken.hostPublicKeyBase64 = base64Encode(Bytes(31, 9));
    EXPECT_EQ(cryptoFailure([&] { Handshake::openApproval(broken, client.privateKey); }),
              CryptoError::Kind::incorrectKeySize);
    broken = approval;
    // One byte less than the 28 that sealing adds: too short to be a box at all, so the size is
    // reported rather than an authentication failure.
    broken.encryptedPayloadBase64 = base64Encode(Bytes(27, 0));
    EXPECT_EQ(cryptoFailure([&] { Handshake::openApproval(broken, client.privateKey); }),
              CryptoError::Kind::incorrectParameterSize);
    broken = approval;
    Bytes box = *base64Decode(approval.encryptedPayloadBase64);
    // A single flipped bit keeps the size valid, so the failure has to come from authentication.
    box[20] ^= 1;
    broken.encryptedPayloadBase64 = base64Encode(box);
    EXPECT_EQ(cryptoFailure([&] { Handshake::openApproval(broken, client.privateKey); }),
              CryptoError::Kind::authenticationFailure);
}

TEST(RavuPairingHandshake, FramesAreMagicLengthAndPlainJson) {
    const Bytes frame = Handshake::encodeFrame(pairing::Rejected{"Declined on the Mac"});
    ASSERT_GE(frame.size(), 8u);
    EXPECT_EQ(asText(ByteView(frame).first(4)), "RAVU");
    // The length is big-endian and counts the JSON without the eight header bytes: 00 01 00 00
    // would mean 65536. The first byte is widened before its shift because a value of 0x80 or
    // more, shifted by 24, does not fit a 32-bit int.
    const std::size_t length = (std::size_t{frame[4]} << 24) | (frame[5] << 16) | (frame[6] << 8) | frame[7];
    ASSERT_EQ(length, frame.size() - 8);
    const auto json = parseJson(asText(ByteView(frame).subspan(8)));
    EXPECT_EQ(json, JsonValue::parse(R"({"rejected":{"_0":"Declined on the Mac"}})"));
    // decodePayload expects the JSON body alone, so the caller has to strip the header first.
    EXPECT_EQ(Handshake::decodePayload(ByteView(frame).subspan(8)),
              RavuPairingMessage(pairing::Rejected{"Declined on the Mac"}));

    // The USB auto-pair frame carries the whole payload, secret included, unsealed.
    const Bytes usb = Handshake::encodeFrame(pairing::UsbAutoPair{kPayload});
    const auto usbJson = parseJson(asText(ByteView(usb).subspan(8)));
    EXPECT_EQ(usbJson["usbAutoPair"]["_0"]["secretBase64"], kPayload.secretBase64);
    EXPECT_EQ(decodeJson<RavuPairingPayload>(usbJson["usbAutoPair"]["_0"], CodingPath{}), kPayload);
}

TEST(RavuPairingHandshake, FrameJsonIsAtMost64KiB) {
    // Measures the JSON around an empty text. Since "x" needs no escaping, each one adds exactly
    // one byte, and the longest text brings the body to the limit: 65536 + 8 header bytes = 65544.
    const std::size_t envelope = encodeJsonText(RavuPairingMessage(pairing::Rejected{""})).size();
    const std::string longest(Handshake::kMaxJsonBytes - envelope, 'x');
    EXPECT_EQ(Handshake::encodeFrame(pairing::Rejected{longest}).size(), 65'544u);
    // One more byte is refused while encoding, so an oversized frame is not produced.
    EXPECT_EQ(testing::protocolFailure([&] { (void)Handshake::encodeFrame(pairing::Rejected{longest + "x"}); }),
              RavuProtocolError::Code::invalidFrameLength);
}

TEST(RavuPairingHandshake, EveryMessageRoundTrips) {
    const Client client;
    const RavuPairingMessage messages[] = {
        pairing::Request{client.request()},
        pairing::Approved{Handshake::sealApproval(client.request(), kPayload)},
        pairing::Rejected{""},
        pairing::UsbAutoPair{kPayload},
    };
    for (const auto& message : messages) {
        const Bytes frame = Handshake::encodeFrame(message);
        EXPECT_EQ(Handshake::decodePayload(ByteView(frame).subspan(8)), message) << message.index();
    }
    const auto request = parseJson(encodeJsonText(RavuPairingMessage(pairing::Request{client.request()})));
    EXPECT_EQ(request["request"]["_0"]["platform"], "iPhone");
    // The ID was parsed from lower case but is written in upper case.
    EXPECT_EQ(request["request"]["_0"]["requestID"], "0F8FAD5B-D9CB-469F-A165-70867728950E");
}

TEST(RavuPairingHandshake, BodiesThatDoNotDecode) {
    const std::string request =
        R"({"requestID":"0F8FAD5B-D9CB-469F-A165-70867728950E","deviceName":"d","platform":"watch",)"
        R"("clientPublicKeyBase64":"AAAA"})";
    // The unknown key "x" is ignored beside a known case. The three-byte key behind "AAAA" also
    // passes, since key length is checked when sealing and not when decoding.
    const auto decoded = Handshake::decodePayload(asBytes(R"({"request":{"_0":)" + request + R"(},"x":1})"));
    ASSERT_TRUE(std::holds_alternative<pairing::Request>(decoded));
    EXPECT_EQ(std::get<pairing::Request>(decoded).payload.platform, ClientPlatform::watch);

    // Exactly one known case must be present: two of them, or none as with "hello", give the same
    // error about the number of keys. The last body is the frame's magic, which is not JSON.
    const std::pair<std::string, std::string_view> failures[] = {
        {R"({"request":{"_0":)" + request + R"(},"approved":{"_0":{}}})", coding_text::kInvalidNumberOfKeys},
        {R"({"hello":{}})", coding_text::kInvalidNumberOfKeys},
        {R"({"rejected":{}})", coding_text::kKeyNotFound},
        {R"({"rejected":{"_0":5}})", coding_text::kWrongType},
        {R"({"rejected":"no"})", coding_text::kWrongType},
        {R"({"request":{"_0":{"deviceName":"d"}}})", coding_text::kKeyNotFound},
        {R"([])", coding_text::kWrongType},
        {"RAVU", coding_text::kNotValidJson},
    };
    for (const auto& [body, description] : failures) {
        try {
            (void)Handshake::decodePayload(asBytes(body));
            ADD_FAILURE() << body;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.description(), description) << body;
        }
    }
}

}  // namespace
}  // namespace ravu
