#include <gtest/gtest.h>

#include <limits>

#include "core/protocol/RavuControlMessage.h"
#include "testing/CodingTestSupport.h"
#include "testing/SampleControlMessages.h"

namespace ravu {
namespace {

using testing::changedSettings;
using testing::joinedPath;
using testing::kSessionId;
using testing::oneMessagePerCase;
using testing::sampleDeck;
using testing::sessionId;

DecodingError messageFailure(std::string_view text) {
    try {
        (void)decodeControlMessage(text);
    } catch (const DecodingError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded: " << text;
    return DecodingError(DecodingErrorKind::dataCorrupted, CodingPath{}, "");
}

JsonValue encodedMessage(const RavuControlMessage& message) { return JsonValue::parse(encodeControlMessage(message)); }

TEST(RavuControlMessage, EveryCaseRoundTripsUnderItsCaseName) {
    const auto messages = oneMessagePerCase();
    ASSERT_EQ(messages.size(), std::variant_size_v<RavuControlMessageVariant>);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const auto& message = messages[i];
        ASSERT_EQ(message.index(), i);  // the list follows the wire order
        const JsonValue json = encodedMessage(message);
        ASSERT_TRUE(json.is_object());
        EXPECT_EQ(json.size(), 1u) << caseName(message);
        EXPECT_TRUE(json.contains(std::string(caseName(message)))) << json.dump();
        EXPECT_EQ(decodeControlMessage(json.dump()), message) << json.dump();
    }
}

TEST(RavuControlMessage, CaseObjectsHoldThePayloadUnderItsMember) {
    const std::pair<RavuControlMessage, std::string_view> cases[] = {
        {msg::RailAction{RailAction::returnKey}, R"({"railAction": {"_0": "returnKey"}})"},
        {msg::TrackpadGesture{RavuTrackpadGestureAction::off}, R"({"trackpadGesture": {"_0": "off"}})"},
        {msg::TypeText{""}, R"({"typeText": {"_0": ""}})"},
        {msg::VoiceEnd{sessionId()}, R"({"voiceEnd": {"sessionID": "0F8FAD5B-D9CB-469F-A165-70867728950E"}})"},
        {msg::VoiceDiscardLast{sessionId()},
         R"({"voiceDiscardLast": {"sessionID": "0F8FAD5B-D9CB-469F-A165-70867728950E"}})"},
        {msg::ScreenStop{}, R"({"screenStop": {}})"},
        {msg::ReleaseAll{}, R"({"releaseAll": {}})"},
        {msg::Datagram{Bytes{}}, R"({"datagram": {"_0": ""}})"},
        {msg::VoiceAudioChunk{Bytes{0xFB, 0xFF}}, R"({"voiceAudioChunk": {"_0": "+/8="}})"},
        {msg::KeyEvent{{.keyName = "c",
                        .isDown = false,
                        .modifiers = {KeyModifier::command, KeyModifier::fn},
                        .isRepeat = false}},
         R"({"keyEvent": {"_0": {"keyName": "c", "isDown": false, "modifiers": ["command", "fn"], "isRepeat": false}}})"},
        {msg::VoiceStatus{{.sessionID = sessionId(),
                           .state = VoiceStatusUpdate::State::failed,
                           .transcript = std::nullopt,
                           .committedDelta = std::nullopt,
                           .errorMessage = "No speech"}},
         R"({"voiceStatus": {"_0": {"sessionID": "0F8FAD5B-D9CB-469F-A165-70867728950E", "state": "failed",
             "errorMessage": "No speech"}}})"},
    };
    for (const auto& [message, json] : cases) {
        EXPECT_EQ(encodedMessage(message), JsonValue::parse(json)) << json;
        EXPECT_EQ(decodeControlMessage(json), message) << json;
    }
}

TEST(RavuControlMessage, EnvelopeNeedsExactlyOneCaseName) {
    const auto withExtras = decodeControlMessage(
        R"({"trace": 1, "wakeDisplay": {}, "KeyEvent": {"_0": 5}, "meta": {"hello": {}}, "x": null})");
    EXPECT_EQ(withExtras, RavuControlMessage(msg::WakeDisplay{}));

    for (const std::string_view text : {
             R"({})",
             R"({"unknown": {}})",
             R"({"ScreenStop": {}, "WAKEDISPLAY": {}})",
             R"({"screenStop": {}, "wakeDisplay": {}})",
             R"({"typeText": {"_0": "a"}, "datagram": {"_0": ""}, "releaseAll": {}})",
         }) {
        const auto error = messageFailure(text);
        EXPECT_EQ(error.kind(), DecodingErrorKind::typeMismatch) << text;
        EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.") << text;
        EXPECT_TRUE(error.codingPath().empty()) << text;
    }
}

TEST(RavuControlMessage, PayloadlessCasesAcceptAnyObjectButOnlyAnObject) {
    EXPECT_EQ(decodeControlMessage(R"({"screenStop": {"_0": 1, "sessionID": "x"}})"),
              RavuControlMessage(msg::ScreenStop{}));
    EXPECT_EQ(decodeControlMessage(R"({"syncMacTrackpadPrefs": {}})"), RavuControlMessage(msg::SyncMacTrackpadPrefs{}));
    for (const std::string_view value : {R"("stop")", "0", "true", "null", "[]"}) {
        const std::string text = R"({"screenStop": )" + std::string(value) + "}";
        const auto error = messageFailure(text);
        EXPECT_NE(error.kind(), DecodingErrorKind::keyNotFound) << text;
        EXPECT_EQ(joinedPath(error), "screenStop") << text;
    }
}

TEST(RavuControlMessage, PayloadFailuresRejectTheWholeMessage) {
    const struct {
        std::string_view text;
        DecodingErrorKind kind;
        std::string_view path;
    } cases[] = {
        {R"({"voiceEnd": {"_0": "0F8FAD5B-D9CB-469F-A165-70867728950E"}})", DecodingErrorKind::keyNotFound,
         "voiceEnd/sessionID"},
        {R"({"voiceCancel": {"sessionID": "0F8FAD5B-D9CB-469F-A165-70867728950"}})", DecodingErrorKind::dataCorrupted,
         "voiceCancel/sessionID"},
        {R"({"typeText": {}})", DecodingErrorKind::keyNotFound, "typeText/_0"},
        {R"({"typeText": {"_0": null}})", DecodingErrorKind::valueNotFound, "typeText/_0"},
        {R"({"typeText": {"_0": 42}})", DecodingErrorKind::typeMismatch, "typeText/_0"},
        {R"({"typeText": "hello"})", DecodingErrorKind::typeMismatch, "typeText"},
        {R"({"railAction": {"_0": "Escape"}})", DecodingErrorKind::dataCorrupted, "railAction/_0"},
        {R"({"railAction": {"_0": {"escape": {}}}})", DecodingErrorKind::typeMismatch, "railAction/_0"},
        {R"({"trackpadGesture": {"_0": "pinch"}})", DecodingErrorKind::dataCorrupted, "trackpadGesture/_0"},
        {R"({"datagram": {"_0": "AAE*"}})", DecodingErrorKind::dataCorrupted, "datagram/_0"},
        {R"({"voiceAudioChunk": {"_0": "AAE"}})", DecodingErrorKind::dataCorrupted, "voiceAudioChunk/_0"},
        {R"({"keyEvent": {"_0": {"keyName": "a", "isDown": true, "modifiers": []}}})", DecodingErrorKind::keyNotFound,
         "keyEvent/_0/isRepeat"},
        {R"({"hello": {"_0": {"clientID": "0F8FAD5B-D9CB-469F-A165-70867728950E", "deviceName": "d",
             "platform": "android", "protocolVersion": 1}}})",
         DecodingErrorKind::dataCorrupted, "hello/_0/platform"},
        {R"({"welcome": {"_0": {"hostID": "0F8FAD5B-D9CB-469F-A165-70867728950E", "hostName": "h", "udpPort": 65536,
             "settings": {}, "whisperReady": true, "activeWhisperModel": "", "accessibilityGranted": true}}})",
         DecodingErrorKind::dataCorrupted, "welcome/_0/udpPort"},
        {R"({"updateSettings": {"_0": {"macPowerMode": "never"}}})", DecodingErrorKind::dataCorrupted,
         "updateSettings/_0/macPowerMode"},
        {R"({"updateShortcutDeck": {"_0": {"revision": 2, "tiles": [{"id": "0F8FAD5B-D9CB-469F-A165-70867728950E",
             "title": "t", "symbol": "s", "isPinned": true, "heavyHaptic": true,
             "kind": {"rail": {"_0": "launchRocket"}}}]}}})",
         DecodingErrorKind::dataCorrupted, "updateShortcutDeck/_0/tiles/0/kind/rail/_0"},
        {R"({"screenFrame": {"_0": {"sequence": 1, "isKeyFrame": false, "width": 2, "height": 2}}})",
         DecodingErrorKind::keyNotFound, "screenFrame/_0/avccData"},
        {R"({"pointerAbsolute": {"_0": {"normX": "0.5", "normY": 0, "displayIndex": 0, "action": "move"}}})",
         DecodingErrorKind::typeMismatch, "pointerAbsolute/_0/normX"},
    };
    for (const auto& [text, kind, path] : cases) {
        const auto error = messageFailure(text);
        EXPECT_EQ(error.kind(), kind) << text;
        EXPECT_EQ(joinedPath(error), path) << text;
    }
}

TEST(RavuControlMessage, TopLevelMustBeAJsonObject) {
    const std::pair<std::string_view, DecodingErrorKind> cases[] = {
        {"[]", DecodingErrorKind::typeMismatch},        {R"("hello")", DecodingErrorKind::typeMismatch},
        {"null", DecodingErrorKind::typeMismatch},      {"7", DecodingErrorKind::typeMismatch},
        {"", DecodingErrorKind::dataCorrupted},         {R"({"releaseAll": {})", DecodingErrorKind::dataCorrupted},
        {"\xFF\xFE", DecodingErrorKind::dataCorrupted},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(messageFailure(text).kind(), kind) << text;
}

TEST(RavuControlMessage, DeeplyNestedInputNeitherCrashesNorDecodesAsAPayload) {
    const std::string nesting = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_EQ(decodeControlMessage(R"({"junk": )" + nesting + R"(, "releaseAll": {}})"),
              RavuControlMessage(msg::ReleaseAll{}));
    const auto error = messageFailure(R"({"typeText": {"_0": )" + nesting + "}}");
    EXPECT_EQ(error.kind(), DecodingErrorKind::typeMismatch);
}

TEST(RavuControlMessage, ReadsWhatOtherWritersMayProduce) {
    // Lower-case UUIDs, integers for doubles, members in any order, null optionals.
    const auto message = decodeControlMessage(R"({"voiceStatus": {"_0": {"transcript": null, "state": "completed",
        "sessionID": "0f8fad5b-d9cb-469f-a165-70867728950e", "committedDelta": "ok"}}})");
    const RavuControlMessage expected = msg::VoiceStatus{{.sessionID = sessionId(),
                                                          .state = VoiceStatusUpdate::State::completed,
                                                          .transcript = std::nullopt,
                                                          .committedDelta = "ok",
                                                          .errorMessage = std::nullopt}};
    EXPECT_EQ(message, expected);
    EXPECT_EQ(encodedMessage(message)["voiceStatus"]["_0"]["sessionID"], kSessionId);

    const auto pointer = decodeControlMessage(
        R"({"pointerAbsolute": {"_0": {"action": "rightClick", "displayIndex": 2.0, "normY": 0, "normX": 1}}})");
    const RavuControlMessage expectedPointer = msg::PointerAbsolute{
        {.normX = 1.0, .normY = 0.0, .displayIndex = 2, .action = AbsolutePointerAction::Action::rightClick}};
    EXPECT_EQ(pointer, expectedPointer);
}

TEST(RavuControlMessage, UnencodableValuesProduceNoText) {
    const RavuControlMessage pointer = msg::PointerAbsolute{{.normX = std::numeric_limits<double>::quiet_NaN(),
                                                             .normY = 0,
                                                             .displayIndex = 0,
                                                             .action = AbsolutePointerAction::Action::move}};
    EXPECT_THROW((void)encodeControlMessage(pointer), EncodingError);

    ControlSettings settings;
    settings.scrollSpeed = -std::numeric_limits<double>::infinity();
    EXPECT_THROW((void)encodeControlMessage(msg::SettingsSnapshot{settings}), EncodingError);
    EXPECT_THROW((void)encodeControlMessage(msg::TypeText{"\xC3"}), EncodingError);  // cut UTF-8 sequence
}

TEST(RavuControlMessage, EqualityNeedsTheSameCaseAndEqualPayloads) {
    const Uuid id = sessionId();
    EXPECT_EQ(RavuControlMessage(msg::VoiceEnd{id}), RavuControlMessage(msg::VoiceEnd{id}));
    EXPECT_NE(RavuControlMessage(msg::VoiceEnd{id}), RavuControlMessage(msg::VoiceCancel{id}));
    EXPECT_NE(RavuControlMessage(msg::VoiceEnd{id}), RavuControlMessage(msg::VoiceEnd{Uuid::random()}));
    EXPECT_NE(RavuControlMessage(msg::UpdateSettings{changedSettings()}),
              RavuControlMessage(msg::SettingsSnapshot{changedSettings()}));
    EXPECT_NE(RavuControlMessage(msg::Datagram{Bytes{1}}), RavuControlMessage(msg::VoiceAudioChunk{Bytes{1}}));
    EXPECT_NE(RavuControlMessage(msg::Datagram{Bytes{1}}), RavuControlMessage(msg::Datagram{Bytes{1, 0}}));
    EXPECT_EQ(RavuControlMessage(msg::ScreenStop{}), RavuControlMessage(msg::ScreenStop{}));
    EXPECT_NE(RavuControlMessage(msg::ScreenStop{}), RavuControlMessage(msg::WakeDisplay{}));
}

}  // namespace
}  // namespace ravu
