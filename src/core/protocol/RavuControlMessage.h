#pragma once

// The one message type of the control channel. Each case is a small struct in `ravu::msg`
// named after the case; `RavuControlMessage` is a std::variant of the 28 of them, in wire order,
// so callers examine it with std::visit, std::get_if or std::holds_alternative:
//
//     if (const auto* key = std::get_if<msg::KeyEvent>(&message)) inject(key->payload);
//
// Cases with a payload hold it in `payload`; the four voice-ending cases hold `sessionID`.

#include <string>
#include <string_view>
#include <variant>

#include "core/protocol/ControlEnums.h"
#include "core/protocol/ControlPayloads.h"
#include "core/protocol/ControlSettings.h"
#include "core/protocol/ShortcutDeck.h"
#include "core/support/Bytes.h"
#include "core/support/JsonCoding.h"
#include "core/support/Uuid.h"

namespace ravu {

namespace msg {

#define RAVU_MESSAGE_CASE(Name, caseName, PayloadType)              \
    struct Name {                                                   \
        static constexpr std::string_view kName = caseName;         \
        PayloadType payload;                                        \
        friend bool operator==(const Name&, const Name&) = default; \
    }

#define RAVU_MESSAGE_SESSION_CASE(Name, caseName)                   \
    struct Name {                                                   \
        static constexpr std::string_view kName = caseName;         \
        Uuid sessionID;                                             \
        friend bool operator==(const Name&, const Name&) = default; \
    }

#define RAVU_MESSAGE_EMPTY_CASE(Name, caseName)                     \
    struct Name {                                                   \
        static constexpr std::string_view kName = caseName;         \
        friend bool operator==(const Name&, const Name&) = default; \
    }

RAVU_MESSAGE_CASE(Hello, "hello", ClientHello);                                           // client to host
RAVU_MESSAGE_CASE(Welcome, "welcome", HostWelcome);                                       // host to client
RAVU_MESSAGE_CASE(RailAction, "railAction", ravu::RailAction);                            // client to host
RAVU_MESSAGE_CASE(CustomChord, "customChord", ravu::CustomChord);                         // client to host
RAVU_MESSAGE_CASE(KeyEvent, "keyEvent", ravu::KeyEvent);                                  // client to host
RAVU_MESSAGE_CASE(TypeText, "typeText", std::string);                                     // client to host
RAVU_MESSAGE_CASE(VoiceStart, "voiceStart", VoiceSessionConfig);                          // client to host
RAVU_MESSAGE_CASE(VoiceAudioChunk, "voiceAudioChunk", Bytes);                             // s16le PCM, client to host
RAVU_MESSAGE_SESSION_CASE(VoiceEnd, "voiceEnd");                                          // client to host
RAVU_MESSAGE_SESSION_CASE(VoiceEndAndSend, "voiceEndAndSend");                            // client to host
RAVU_MESSAGE_SESSION_CASE(VoiceCancel, "voiceCancel");                                    // client to host
RAVU_MESSAGE_SESSION_CASE(VoiceDiscardLast, "voiceDiscardLast");                          // client to host
RAVU_MESSAGE_CASE(VoiceStatus, "voiceStatus", VoiceStatusUpdate);                         // host to client
RAVU_MESSAGE_CASE(UpdateSettings, "updateSettings", ControlSettings);                     // client to host
RAVU_MESSAGE_CASE(SettingsSnapshot, "settingsSnapshot", ControlSettings);                 // host to client
RAVU_MESSAGE_CASE(UpdateShortcutDeck, "updateShortcutDeck", ravu::ShortcutDeckSnapshot);  // client to host
RAVU_MESSAGE_CASE(ShortcutDeckSnapshot, "shortcutDeckSnapshot", ravu::ShortcutDeckSnapshot);  // host to client
RAVU_MESSAGE_CASE(ScreenStart, "screenStart", ScreenStreamConfig);                            // client to host
RAVU_MESSAGE_EMPTY_CASE(ScreenStop, "screenStop");                                            // client to host
RAVU_MESSAGE_CASE(ScreenFrame, "screenFrame", ScreenVideoFrame);                              // host to client
RAVU_MESSAGE_CASE(ScreenStatus, "screenStatus", ScreenStreamStatus);                          // host to client
RAVU_MESSAGE_CASE(ClipboardStatus, "clipboardStatus", ClipboardStatusUpdate);                 // host to client
RAVU_MESSAGE_CASE(PointerAbsolute, "pointerAbsolute", AbsolutePointerAction);                 // client to host
RAVU_MESSAGE_CASE(TrackpadGesture, "trackpadGesture", RavuTrackpadGestureAction);             // client to host
RAVU_MESSAGE_EMPTY_CASE(SyncMacTrackpadPrefs, "syncMacTrackpadPrefs");                        // client to host
RAVU_MESSAGE_EMPTY_CASE(WakeDisplay, "wakeDisplay");                                          // client to host
RAVU_MESSAGE_EMPTY_CASE(ReleaseAll, "releaseAll");                                            // client to host
RAVU_MESSAGE_CASE(Datagram, "datagram", Bytes);  // one input datagram over the control channel

#undef RAVU_MESSAGE_CASE
#undef RAVU_MESSAGE_SESSION_CASE
#undef RAVU_MESSAGE_EMPTY_CASE

}  // namespace msg

using RavuControlMessageVariant =
    std::variant<msg::Hello, msg::Welcome, msg::RailAction, msg::CustomChord, msg::KeyEvent, msg::TypeText,
                 msg::VoiceStart, msg::VoiceAudioChunk, msg::VoiceEnd, msg::VoiceEndAndSend, msg::VoiceCancel,
                 msg::VoiceDiscardLast, msg::VoiceStatus, msg::UpdateSettings, msg::SettingsSnapshot,
                 msg::UpdateShortcutDeck, msg::ShortcutDeckSnapshot, msg::ScreenStart, msg::ScreenStop,
                 msg::ScreenFrame, msg::ScreenStatus, msg::ClipboardStatus, msg::PointerAbsolute, msg::TrackpadGesture,
                 msg::SyncMacTrackpadPrefs, msg::WakeDisplay, msg::ReleaseAll, msg::Datagram>;

// Two messages are equal when they are the same case with equal payloads.
struct RavuControlMessage : RavuControlMessageVariant {
    using RavuControlMessageVariant::RavuControlMessageVariant;
    using RavuControlMessageVariant::operator=;

    const RavuControlMessageVariant& asVariant() const { return *this; }
    RavuControlMessageVariant& asVariant() { return *this; }

    friend bool operator==(const RavuControlMessage& lhs, const RavuControlMessage& rhs) {
        return lhs.asVariant() == rhs.asVariant();
    }
};

// The case name, which is also the message's JSON key ("hello" ... "datagram").
std::string_view caseName(const RavuControlMessage& message);

// Compact JSON text (UTF-8). Throws EncodingError for a non-finite double anywhere inside.
std::string encodeControlMessage(const RavuControlMessage& message);
// Throws DecodingError; nothing is defaulted except inside the settings record.
RavuControlMessage decodeControlMessage(std::string_view jsonText);

template <>
struct JsonCoder<RavuControlMessage> {
    static JsonValue encode(const RavuControlMessage& message);
    static RavuControlMessage decode(const JsonValue& value, const CodingPath& path);
};

}  // namespace ravu
