/*
 * Checks how control messages turn into JSON and back, and how decoding fails. Well-formed records
 * go through encodedJson and decodeJsonText and must come back equal, while malformed text goes
 * through decodeFailure, which yields the error whose kind and path are then compared. Optional
 * members, identifiers, binary data and floating-point numbers get tests of their own, because
 * their JSON form follows extra rules. The last test checks that error texts don't repeat what was
 * received.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/protocol/ControlPayloads.h"
#include "testing/CodingTestSupport.h"

namespace ravu {
namespace {

using testing::decodeFailure;
using testing::encodedJson;
using testing::joinedPath;

// Two spellings of one identifier. The upper-case one is the form expected in output; the
// lower-case one serves as input.
constexpr std::string_view kUpperId = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr std::string_view kLowerId = "0f8fad5b-d9cb-469f-a165-70867728950e";

template <class T>
void expectRoundTrip(const T& value, const JsonValue& expectedJson) {
    // Comparing the JSON before decoding matters: a member misnamed in both directions would
    // survive a plain round trip unnoticed. Decoding starts from the dumped text, so the text
    // parser is exercised too.
    const JsonValue json = encodedJson(value);
    EXPECT_EQ(json, expectedJson);
    EXPECT_EQ(decodeJsonText<T>(json.dump()), value);
}

TEST(ControlPayloads, RecordsCodeOneMemberPerField) {
    const Uuid id = *Uuid::parse(kUpperId);
    expectRoundTrip(ClientHello{.clientID = id,
                                .deviceName = "Ana's iPhone",
                                .platform = ClientPlatform::iPhone,
                                .protocolVersion = 1,
                                .supportID = "S-123"},
                    JsonValue::parse(R"({"clientID": "0F8FAD5B-D9CB-469F-A165-70867728950E",
                        "deviceName": "Ana's iPhone", "platform": "iPhone", "protocolVersion": 1,
                        "supportID": "S-123"})"));
    expectRoundTrip(KeyEvent{.keyName = "a", .isDown = true, .modifiers = {KeyModifier::shift}, .isRepeat = false},
                    JsonValue::parse(R"({"keyName": "a", "isDown": true, "modifiers": ["shift"], "isRepeat": false})"));
    // A display index of -1 has to survive, so the field can't become unsigned. The whole number
    // in normY is expected to equal 1.0 in the JSON.
    expectRoundTrip(
        AbsolutePointerAction{
            .normX = 0.25, .normY = 1, .displayIndex = -1, .action = AbsolutePointerAction::Action::doubleClick},
        JsonValue::parse(R"({"normX": 0.25, "normY": 1.0, "displayIndex": -1, "action": "doubleClick"})"));
    expectRoundTrip(VoiceSessionConfig{.sessionID = id, .sampleRate = 16000, .autoPressReturn = true},
                    JsonValue::parse(R"({"sessionID": "0F8FAD5B-D9CB-469F-A165-70867728950E",
                        "sampleRate": 16000, "autoPressReturn": true})"));
    expectRoundTrip(ScreenStreamConfig{.maxWidth = 1920, .fps = 30, .followCursorZoom = 1.5, .displayIndex = 0},
                    JsonValue::parse(R"({"maxWidth": 1920, "fps": 30, "followCursorZoom": 1.5, "displayIndex": 0})"));
    expectRoundTrip(ScreenStreamStatus{.state = ScreenStreamStatus::State::permissionRequired,
                                       .displayCount = 2,
                                       .activeDisplayIndex = 1,
                                       .errorMessage = "Screen Recording is off"},
                    JsonValue::parse(R"({"state": "permissionRequired", "displayCount": 2, "activeDisplayIndex": 1,
            "errorMessage": "Screen Recording is off"})"));
    expectRoundTrip(
        ClipboardStatusUpdate{
            .hasContent = true, .kind = ClipboardStatusUpdate::ContentKind::screenshot, .changeCount = 17},
        JsonValue::parse(R"({"hasContent": true, "kind": "screenshot", "changeCount": 17})"));
}

TEST(ControlPayloads, WelcomeNestsTheSettingsRecord) {
    ControlSettings settings;
    settings.scrollSpeed = 2.5;
    // 65535 is the largest port that fits in 16 bits; a later test shows that 65536 is refused.
    const HostWelcome welcome{.hostID = Uuid::random(),
                              .hostName = "studio",
                              .udpPort = 65535,
                              .settings = settings,
                              .whisperReady = true,
                              .activeWhisperModel = "base.en",
                              .accessibilityGranted = false};
    const JsonValue json = encodedJson(welcome);
    EXPECT_EQ(json["settings"], encodedJson(settings));
    EXPECT_EQ(json["udpPort"], 65535);
    EXPECT_EQ(decodeJsonText<HostWelcome>(json.dump()), welcome);

    // Inside the welcome too, the settings record reads missing members as defaults.
    JsonValue sparse = json;
    // The whole settings object is swapped for an empty one while the other members of the welcome
    // stay valid, so the result shows the defaults of the nested record alone.
    sparse["settings"] = JsonValue::object();
    EXPECT_EQ(decodeJsonText<HostWelcome>(sparse.dump()).settings, ControlSettings::defaults());
}

TEST(ControlPayloads, AbsentOptionalsAreLeftOutAndNullReadsAsAbsent) {
    // One optional is null and two are missing, and all three read as empty. Encoding then leaves
    // all three out, so a null that was received is not written back.
    const VoiceStatusUpdate bare = decodeJsonText<VoiceStatusUpdate>(
        R"({"sessionID": "0F8FAD5B-D9CB-469F-A165-70867728950E", "state": "completed", "transcript": null})");
    EXPECT_EQ(bare.transcript, std::nullopt);
    EXPECT_EQ(bare.committedDelta, std::nullopt);
    EXPECT_EQ(bare.errorMessage, std::nullopt);
    EXPECT_EQ(encodedJson(bare),
              JsonValue::parse(R"({"sessionID": "0F8FAD5B-D9CB-469F-A165-70867728950E", "state": "completed"})"));

    // An unknown member is ignored rather than refused, which lets a peer send fields that this
    // side doesn't know. An empty device name is accepted as well.
    const auto hello = decodeJsonText<ClientHello>(
        R"({"clientID": "0F8FAD5B-D9CB-469F-A165-70867728950E", "deviceName": "", "platform": "mac",
            "protocolVersion": 1, "supportID": null, "extra": [1, 2]})");
    EXPECT_EQ(hello.supportID, std::nullopt);
    EXPECT_FALSE(encodedJson(hello).contains("supportID"));

    const auto frame = decodeJsonText<ScreenVideoFrame>(
        R"({"sequence": 7, "isKeyFrame": false, "width": 640, "height": 360, "avccData": "AAAAAWU="})");
    EXPECT_EQ(frame.sps, std::nullopt);
    EXPECT_EQ(frame.pps, std::nullopt);
    // The eight base64 characters end in one padding sign, so they hold five bytes: "AAAA" gives
    // three zeros and "AWU=" gives 01 65.
    EXPECT_EQ(frame.avccData, (Bytes{0, 0, 0, 1, 0x65}));
}

TEST(ControlPayloads, KeyFrameCarriesParameterSetsAsBase64) {
    // The largest 64-bit sequence number can't be held exactly by a double, so it passes just when
    // it is handled as an integer all the way. An empty pps is present and is written as "",
    // unlike an absent one, which is left out. The byte FF becomes "/w==", which fixes the
    // standard base64 alphabet with its slash.
    const ScreenVideoFrame frame{.sequence = std::numeric_limits<std::uint64_t>::max(),
                                 .isKeyFrame = true,
                                 .width = 1280,
                                 .height = 720,
                                 .sps = Bytes{0x67, 0x42},
                                 .pps = Bytes{},
                                 .avccData = Bytes{0xFF}};
    expectRoundTrip(frame, JsonValue::parse(R"({"sequence": 18446744073709551615, "isKeyFrame": true,
        "width": 1280, "height": 720, "sps": "Z0I=", "pps": "", "avccData": "/w=="})"));
}

TEST(ControlPayloads, UuidsReadInEitherCaseAndWriteUpperCase) {
    const auto config = decodeJsonText<VoiceSessionConfig>(R"({"sessionID": ")" + std::string(kLowerId) +
                                                           R"(", "sampleRate": 16000, "autoPressReturn": false})");
    // Identifiers are compared by value, so the spelling received doesn't matter, and the next
    // line shows that it isn't kept either.
    EXPECT_EQ(config.sessionID, *Uuid::parse(kUpperId));
    EXPECT_EQ(encodedJson(config)["sessionID"], kUpperId);
}

TEST(ControlPayloads, MissingWrongOrOutOfRangeFieldsFailWithTheirPath) {
    // The path names the place that failed, with array positions counted from 0: the null after
    // "shift" is "modifiers/1". An error at the top level has an empty path. The number 1 is not
    // accepted as a boolean, and null in a required field is reported differently from a missing
    // field.
    const struct {
        std::string_view text;
        DecodingErrorKind kind;
        std::string_view path;
    } cases[] = {
        {R"({"keyName": "a", "isDown": true, "modifiers": []})", DecodingErrorKind::keyNotFound, "isRepeat"},
        {R"({"keyName": "a", "isDown": 1, "modifiers": [], "isRepeat": false})", DecodingErrorKind::typeMismatch,
         "isDown"},
        {R"({"keyName": "a", "isDown": true, "modifiers": ["shift", null], "isRepeat": false})",
         DecodingErrorKind::valueNotFound, "modifiers/1"},
        {R"({"keyName": null, "isDown": true, "modifiers": [], "isRepeat": false})", DecodingErrorKind::valueNotFound,
         "keyName"},
        {R"(["keyName"])", DecodingErrorKind::typeMismatch, ""},
    };
    for (const auto& [text, kind, path] : cases) {
        const auto error = decodeFailure<KeyEvent>(text);
        EXPECT_EQ(error.kind(), kind) << text;
        EXPECT_EQ(joinedPath(error), path) << text;
    }

    // The text stops right after the udpPort key, so each use below must add a value and the
    // closing brace.
    const std::string welcomeHead = R"({"hostID": "0F8FAD5B-D9CB-469F-A165-70867728950E", "hostName": "h",
        "settings": {}, "whisperReady": false, "activeWhisperModel": "", "accessibilityGranted": true, "udpPort": )";
    // All three are JSON numbers, so the type is right, but none fits an unsigned 16-bit integer:
    // one is too large, one negative and one fractional. That is why the kind is dataCorrupted and
    // not typeMismatch.
    for (const std::string_view port : {"65536", "-1", "47821.5"}) {
        const auto error = decodeFailure<HostWelcome>(welcomeHead + std::string(port) + "}");
        EXPECT_EQ(error.kind(), DecodingErrorKind::dataCorrupted) << port;
        EXPECT_EQ(joinedPath(error), "udpPort") << port;
    }
    // The text now holds "settings" twice, first as an empty object and then with a boolean scroll
    // speed. The empty one would decode without error, so the expected path also shows that the
    // later duplicate is the one in effect.
    EXPECT_EQ(joinedPath(decodeFailure<HostWelcome>(welcomeHead + "1, \"settings\": {\"scrollSpeed\": true}}")),
              "settings/scrollSpeed");

    const auto badPlatform = decodeFailure<ClientHello>(
        R"({"clientID": "0F8FAD5B-D9CB-469F-A165-70867728950E", "deviceName": "d", "platform": "android",
            "protocolVersion": 1})");
    EXPECT_EQ(badPlatform.kind(), DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(joinedPath(badPlatform), "platform");

    // Both parameter sets are given but the picture data is not. Unlike sps and pps, avccData is
    // required.
    const auto noAvcc = decodeFailure<ScreenVideoFrame>(R"({"sequence": 1, "isKeyFrame": true, "width": 1, "height": 1,
        "sps": "Z0I=", "pps": "aM4="})");
    EXPECT_EQ(noAvcc.kind(), DecodingErrorKind::keyNotFound);
    EXPECT_EQ(decodeFailure<ScreenVideoFrame>(R"({"sequence": -1, "isKeyFrame": true, "width": 1, "height": 1,
        "avccData": ""})")
                  .kind(),
              DecodingErrorKind::dataCorrupted);
    // Inside the raw string the backslash and n reach the JSON parser as an escape, so the decoded
    // string has a line break between its padding signs. Base64 broken by white space is refused,
    // not skipped over.
    EXPECT_EQ(decodeFailure<ScreenVideoFrame>(R"({"sequence": 1, "isKeyFrame": true, "width": 1, "height": 1,
        "avccData": "AA=\n="})")
                  .kind(),
              DecodingErrorKind::dataCorrupted);
}

TEST(ControlPayloads, DoublesAcceptIntegersAndRefuseNonFiniteOnEncode) {
    const auto action =
        decodeJsonText<AbsolutePointerAction>(R"({"normX": 1, "normY": -0, "displayIndex": 0, "action": "leftUp"})");
    EXPECT_EQ(action.normX, 1.0);
    // Negative zero compares equal to 0.0, so this holds whether or not the sign is kept.
    EXPECT_EQ(action.normY, 0.0);
    AbsolutePointerAction broken = action;
    broken.normX = std::numeric_limits<double>::quiet_NaN();
    // JSON has no way to write NaN or infinity, so encoding has to throw; writing null instead
    // would give the receiver a message that it can't decode.
    EXPECT_THROW((void)encodeJsonText(broken), EncodingError);
    const ScreenStreamConfig config{
        .maxWidth = 1, .fps = 1, .followCursorZoom = std::numeric_limits<double>::infinity(), .displayIndex = 0};
    EXPECT_THROW((void)encodeJsonText(config), EncodingError);
}

TEST(ControlPayloads, ErrorDescriptionsNeverQuoteTheInput) {
    const std::string secret = "hunter2-typed-password";
    // The text stands in three fields at once, and as a clientID it is no valid identifier, so
    // decoding fails.
    const auto error = decodeFailure<ClientHello>(R"({"clientID": ")" + secret + R"(", "deviceName": ")" + secret +
                                                  R"(", "platform": ")" + secret + R"(", "protocolVersion": 1})");
    EXPECT_EQ(std::string(error.what()).find(secret), std::string::npos) << error.what();
    // With a valid identifier in place the failure moves on to the platform, where an unknown enum
    // string could easily end up in the message.
    const auto platform = decodeFailure<ClientHello>(R"({"clientID": "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "deviceName": "d", "platform": ")" + secret + R"(", "protocolVersion": 1})");
    EXPECT_EQ(std::string(platform.what()).find(secret), std::string::npos) << platform.what();
}

}  // namespace
}  // namespace ravu
