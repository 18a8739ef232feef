/*
 * Builds message values from a few shared pieces. sessionId() gives one fixed id,
 * changedSettings() a set of altered settings and sampleDeck() a deck that uses the id;
 * oneMessagePerCase() combines all three with literals into a vector. The values are built anew on
 * each call, and two ids in them come from Uuid::random(), so a round trip has to be compared with
 * the very object that was encoded.
 */
#pragma once

// Sample values of the control-message model: one message of every case, for round-trip tests and
// as seeds of the message fuzzer.

#include <limits>
#include <vector>

#include "core/protocol/RavuControlMessage.h"

namespace ravu::testing {

// Has to stay parseable as a UUID, since sessionId() dereferences the result of Uuid::parse
// directly.
inline constexpr std::string_view kSessionId = "0F8FAD5B-D9CB-469F-A165-70867728950E";

inline Uuid sessionId() { return *Uuid::parse(kSessionId); }

// Fields not set here keep what a default-constructed ControlSettings holds. Welcome and
// UpdateSettings carry this value, while SettingsSnapshot carries defaults().
inline ControlSettings changedSettings() {
    ControlSettings settings;
    // 0.75 is 1/2 + 1/4, exact in binary floating point, so an equality check does not hinge on
    // rounding.
    settings.pointerSpeed = 0.75;
    settings.dictationMode = DictationEngineMode::macShortcut;
    settings.dictationShortcutModifiers = {KeyModifier::option};
    return settings;
}

inline ShortcutDeckSnapshot sampleDeck() {
    // The two tiles differ on purpose in form: the first has the fixed id, a RailAction and a last
    // argument of "blue"; the second has a random id, a CustomChord, both flags reversed and that
    // last argument left out.
    return ShortcutDeckSnapshot(
        9,
        {SyncedShortcutTile(sessionId(), "Paste", "doc.on.clipboard", RailAction::paste, true, false, "blue"),
         SyncedShortcutTile(Uuid::random(), "Redo", "arrow.uturn.forward",
                            CustomChord{.keyName = "z", .modifiers = {KeyModifier::command, KeyModifier::shift}}, false,
                            true)},
        "Ana's iPad");
}

// One message of every case, in declaration order.
inline std::vector<RavuControlMessage> oneMessagePerCase() {
    // Shared by Hello and the voice messages that carry an id, so those voice messages all refer
    // to one session.
    const Uuid id = sessionId();
    // Several values sit at edges: a sequence of 2^64 - 1, which a double cannot hold exactly, a
    // negative changeCount, a deck without tiles, empty optionals, and text mixing quotes, a
    // newline and UTF-8 characters of two and four bytes. A new message case needs its own entry,
    // at its place in the order.
    return {
        msg::Hello{{.clientID = id,
                    .deviceName = "Ana's iPhone",
                    .platform = ClientPlatform::visionPro,
                    .protocolVersion = 1,
                    .supportID = std::nullopt}},
        msg::Welcome{{.hostID = Uuid::random(),
                      .hostName = "studio",
                      .udpPort = 47821,
                      .settings = changedSettings(),
                      .whisperReady = true,
                      .activeWhisperModel = "ggml-base.en",
                      .accessibilityGranted = true}},
        msg::RailAction{RailAction::screenshotSelection},
        msg::CustomChord{{.keyName = "tab", .modifiers = {KeyModifier::command}}},
        msg::KeyEvent{{.keyName = "a", .isDown = true, .modifiers = {}, .isRepeat = true}},
        msg::TypeText{"h\xC3\xA9llo \"w\"\n\xF0\x9F\x98\x80"},
        msg::VoiceStart{{.sessionID = id, .sampleRate = 16000, .autoPressReturn = false}},
        msg::VoiceAudioChunk{Bytes{0x00, 0x80, 0xFF, 0x7F}},
        msg::VoiceEnd{id},
        msg::VoiceEndAndSend{id},
        msg::VoiceCancel{id},
        msg::VoiceDiscardLast{id},
        msg::VoiceStatus{{.sessionID = id,
                          .state = VoiceStatusUpdate::State::listening,
                          .transcript = "hel",
                          .committedDelta = std::nullopt,
                          .errorMessage = std::nullopt}},
        msg::UpdateSettings{changedSettings()},
        msg::SettingsSnapshot{ControlSettings::defaults()},
        msg::UpdateShortcutDeck{sampleDeck()},
        msg::ShortcutDeckSnapshot{ShortcutDeckSnapshot(0, {})},
        msg::ScreenStart{{.maxWidth = 1600, .fps = 60, .followCursorZoom = 2.0, .displayIndex = 1}},
        msg::ScreenStop{},
        msg::ScreenFrame{{.sequence = std::numeric_limits<std::uint64_t>::max(),
                          .isKeyFrame = true,
                          .width = 1600,
                          .height = 1000,
                          .sps = Bytes{0x67, 0x64, 0x00, 0x1F},
                          .pps = Bytes{0x68, 0xEE},
                          .avccData = Bytes{0x00, 0x00, 0x00, 0x02, 0x65, 0x88}}},
        msg::ScreenStatus{{.state = ScreenStreamStatus::State::streaming,
                           .displayCount = 2,
                           .activeDisplayIndex = 1,
                           .errorMessage = std::nullopt}},
        msg::ClipboardStatus{
            {.hasContent = false, .kind = ClipboardStatusUpdate::ContentKind::empty, .changeCount = -3}},
        msg::PointerAbsolute{
            {.normX = 0.5, .normY = 0.125, .displayIndex = 0, .action = AbsolutePointerAction::Action::leftDown}},
        msg::TrackpadGesture{RavuTrackpadGestureAction::switchSpaceRight},
        msg::SyncMacTrackpadPrefs{},
        msg::WakeDisplay{},
        msg::ReleaseAll{},
        msg::Datagram{Bytes{0x06, 0x02, 0x01, 0, 0, 0, 0, 0, 0}},
    };
}

}  // namespace ravu::testing
