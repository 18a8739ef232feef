#include <gtest/gtest.h>

#include "core/protocol/ProtocolFailure.h"
#include "core/protocol/RavuPairing.h"
#include "core/protocol/RavuProtocolError.h"
#include "core/support/Base64.h"
#include "testing/Hex.h"

namespace ravu {
namespace {

const Uuid kHostID = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

// The punctuation in the host name is there to make the base64 of the JSON contain "+" or "/",
// which the URI test below asserts. Changing this text can break that precondition.
RavuPairingPayload payloadWithSecret(const Bytes& secret) {
    return RavuPairingPayload::make(kHostID, "Studio ~ Büro?>>", secret, 47820, 47821,
                                    {"studio.local", "192.168.1.20", "100.101.102.103"});
}

const RavuPairingPayload kPayload = payloadWithSecret(Bytes(32, 0xFB));

// Inserts the value without escaping it, so tests can pass raw "+", "/", "=" or invalid
// characters.
std::string uriWithValue(std::string_view value) { return "ravu://pair?d=" + std::string(value); }

// The base64url value the writer puts after "ravu://pair?d=".
std::string valueOf(const RavuPairingPayload& payload) {
    return payload.toURIString().substr(std::string_view("ravu://pair?d=").size());
}

bool isInvalidUri(std::string_view text) {
    return testing::protocolFailure([&] { (void)RavuPairingPayload::fromURIString(text); }) ==
           RavuProtocolError::Code::invalidPairingURI;
}

// Returns a copy of the error so that callers can inspect its kind, path and description. If no
// DecodingError comes, the failure is recorded and a placeholder is returned.
DecodingError jsonFailure(std::string_view text) {
    try {
        (void)RavuPairingPayload::fromURIString(text);
    } catch (const DecodingError& error) {
        return error;
    }
    ADD_FAILURE() << "no DecodingError: " << text;
    return DecodingError(DecodingErrorKind::dataCorrupted, CodingPath{}, "");
}

std::string uriOfJson(std::string_view json) { return uriWithValue(base64UrlEncodeUnpadded(asBytes(json))); }

TEST(RavuPairingPayload, StoresTheSecretAsStandardBase64) {
    EXPECT_EQ(kPayload.secretBase64, base64Encode(Bytes(32, 0xFB)));
    // 32 bytes are ten groups of three plus two left over: 40 characters, then a last group of
    // four ending in one "=".
    EXPECT_EQ(kPayload.secretBase64.size(), 44u);
    EXPECT_EQ(kPayload.secretBase64.back(), '=');
    EXPECT_EQ(kPayload.secretData(), Bytes(32, 0xFB));

    RavuPairingPayload broken = kPayload;
    // In turn: missing padding, padding inside a group, a space, data after padding, and
    // characters outside the alphabet. The result is nullopt, not an exception.
    for (const char* text : {"AAA", "AA=A", "AA A", "AA==AA==", "####"}) {
        broken.secretBase64 = text;
        EXPECT_EQ(broken.secretData(), std::nullopt) << text;
    }
    // An empty secret is still a valid one here: it yields zero bytes rather than nullopt.
    EXPECT_EQ(RavuPairingPayload::make(kHostID, "", {}, 0, 0, {}).secretData(), Bytes{});
}

TEST(RavuPairingPayload, JsonHasTheSixMembers) {
    const auto json = encodeJson(kPayload);
    EXPECT_EQ(json.size(), 6u);
    EXPECT_EQ(json["hostID"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(json["hostName"], "Studio ~ Büro?>>");
    EXPECT_EQ(json["tcpPort"], 47820);
    EXPECT_EQ(json["endpoints"][2], "100.101.102.103");
    EXPECT_EQ(decodeJsonText<RavuPairingPayload>(encodeJsonText(kPayload)), kPayload);
}

TEST(RavuPairingPayload, UriRoundTripsWithoutPaddingOrStandardCharacters) {
    const std::string uri = kPayload.toURIString();
    ASSERT_TRUE(uri.starts_with("ravu://pair?d="));
    const std::string standard = base64Encode(asBytes(encodeJsonText(kPayload)));
    ASSERT_NE(standard.find_first_of("+/"), std::string::npos) << "the fixture should exercise the substitutions";
    EXPECT_EQ(valueOf(kPayload).find_first_of("+/="), std::string::npos);
    EXPECT_EQ(RavuPairingPayload::fromURIString(uri), kPayload);
}

TEST(RavuPairingPayload, ReaderAcceptsPaddingStandardAlphabetAndEscapes) {
    const std::string standard = base64Encode(asBytes(encodeJsonText(kPayload)));
    // The padding case below proves something only if the fixture's JSON length is not a multiple
    // of three.
    ASSERT_NE(standard.find('='), std::string::npos);
    const std::string value = valueOf(kPayload);
    // The escape case replaces the first character by its hex code: JSON starts with "{" (0x7B),
    // whose top six bits are 30, the letter "e", so the value starts with "%65".
    const std::string accepted[] = {
        uriWithValue(standard),                       // "=" padding kept, "+" and "/" as they are
        "ravu://pair?x=1&y&dd=2&d=" + value,          // other items come first
        "ravu://pair?v=2&d=" + value + "&d=garbage",  // the first "d" counts
        "ravu://pair?%64=" + value,                   // names are percent-decoded
        "ravu://pair?d=%" + testing::toHex(asBytes(value.substr(0, 1))) + value.substr(1),  // and values
        "ravu://me:pw@pair:47820/some/path?d=" + value + "#fragment",  // other parts are not looked at
        "ravu://p%61ir?d=" + value,                                    // the host is compared decoded
    };
    for (const auto& uri : accepted) EXPECT_EQ(RavuPairingPayload::fromURIString(uri), kPayload) << uri;
}

TEST(RavuPairingPayload, StructuralFaultsAreInvalidPairingUri) {
    const std::string value = valueOf(kPayload);
    // Scheme, host and item name are case-sensitive. For the remainder case the value is cut to a
    // multiple of four and one character is added; that leaves six bits, too few for a byte.
    const std::string refused[] = {
        "",
        "pair?d=" + value,
        "//pair?d=" + value,
        "ravu:pair?d=" + value,
        "ravu:?d=" + value,
        "RAVU://pair?d=" + value,
        "Ravu://pair?d=" + value,
        "ravu://PAIR?d=" + value,
        "ravu://pairing?d=" + value,
        "http://pair?d=" + value,
        "ravu://pair",
        "ravu://pair?",
        "ravu://pair?D=" + value,
        "ravu://pair?e=" + value,
        "ravu://pair?d",
        "ravu://pair?d&d=" + value,  // the first "d" has no value
        "ravu://pair?d=" + value + "%zz",
        "ravu://pair?d=" + value.substr(0, 10) + " " + value.substr(10),
        "ravu://pair:port?d=" + value,
        "1ravu://pair?d=" + value,
        uriWithValue(value.substr(0, value.size() - value.size() % 4) + "A"),  // remainder 1 modulo 4
        uriWithValue("*" + value.substr(1)),
    };
    for (const auto& uri : refused) EXPECT_TRUE(isInvalidUri(uri)) << uri;
}

TEST(RavuPairingPayload, SecretMustBeThirtyTwoBytesWhenRead) {
    // The writer does not check the secret's length, so such URIs can be built and the refusal
    // comes from the reader.
    for (std::size_t length : {0u, 16u, 31u, 33u}) {
        const auto payload = payloadWithSecret(Bytes(length, 7));
        EXPECT_TRUE(isInvalidUri(payload.toURIString())) << length;
    }
    RavuPairingPayload notBase64 = kPayload;
    notBase64.secretBase64 = "not base64!";
    EXPECT_TRUE(isInvalidUri(notBase64.toURIString()));
}

TEST(RavuPairingPayload, JsonErrorsPassThrough) {
    // Here "d" has a value, though an empty one, so the URI is accepted and the fault moves on to
    // the JSON stage; a bare "?d" is refused as a URI instead.
    EXPECT_EQ(jsonFailure("ravu://pair?d=").description(), coding_text::kNotValidJson);
    EXPECT_EQ(jsonFailure(uriOfJson("[1,2]")).kind(), DecodingErrorKind::typeMismatch);

    auto json = encodeJson(kPayload);
    json.erase("endpoints");
    const auto missing = jsonFailure(uriOfJson(json.dump()));
    EXPECT_EQ(missing.kind(), DecodingErrorKind::keyNotFound);
    // The coding path names the member at fault.
    EXPECT_EQ(missing.codingPath(), std::vector<std::string>{"endpoints"});

    json = encodeJson(kPayload);
    // One above 65535, the largest 16-bit port.
    json["tcpPort"] = 65536;
    const auto outOfRange = jsonFailure(uriOfJson(json.dump()));
    EXPECT_EQ(outOfRange.description(), coding_text::kNumberOutOfRange);
    EXPECT_EQ(outOfRange.codingPath(), std::vector<std::string>{"tcpPort"});

    json = encodeJson(kPayload);
    json["hostID"] = "not-a-uuid";
    EXPECT_EQ(jsonFailure(uriOfJson(json.dump())).description(), coding_text::kInvalidUuid);

    // JSON is decoded before the secret is checked.
    json = encodeJson(payloadWithSecret(Bytes(3, 1)));
    json.erase("udpPort");
    EXPECT_EQ(jsonFailure(uriOfJson(json.dump())).kind(), DecodingErrorKind::keyNotFound);
}

}  // namespace
}  // namespace ravu
