#pragma once

// The payload records of control messages. Plain values: every field is set when the record is
// made; equality is field by field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/protocol/ControlEnums.h"
#include "core/protocol/ControlSettings.h"
#include "core/support/Bytes.h"
#include "core/support/JsonCoding.h"
#include "core/support/Uuid.h"

namespace ravu {

struct ClientHello {
    Uuid clientID;
    std::string deviceName;
    ClientPlatform platform = ClientPlatform::iPhone;
    std::int64_t protocolVersion = 0;
    std::optional<std::string> supportID;

    friend bool operator==(const ClientHello&, const ClientHello&) = default;
};

struct HostWelcome {
    Uuid hostID;
    std::string hostName;
    std::uint16_t udpPort = 0;
    ControlSettings settings;
    bool whisperReady = false;
    std::string activeWhisperModel;
    bool accessibilityGranted = false;

    friend bool operator==(const HostWelcome&, const HostWelcome&) = default;
};

struct KeyEvent {
    std::string keyName;
    bool isDown = false;
    std::vector<KeyModifier> modifiers;
    bool isRepeat = false;

    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Modifiers are pressed in list order before the key.
struct CustomChord {
    std::string keyName;
    std::vector<KeyModifier> modifiers;

    friend bool operator==(const CustomChord&, const CustomChord&) = default;
};

struct AbsolutePointerAction {
    enum class Action { move, leftClick, doubleClick, rightClick, leftDown, leftUp };

    double normX = 0;
    double normY = 0;
    std::int64_t displayIndex = 0;
    Action action = Action::move;

    friend bool operator==(const AbsolutePointerAction&, const AbsolutePointerAction&) = default;
};

struct VoiceSessionConfig {
    Uuid sessionID;
    std::int64_t sampleRate = 0;
    bool autoPressReturn = false;

    friend bool operator==(const VoiceSessionConfig&, const VoiceSessionConfig&) = default;
};

struct VoiceStatusUpdate {
    enum class State { listening, transcribing, completed, failed };

    Uuid sessionID;
    State state = State::listening;
    std::optional<std::string> transcript;
    std::optional<std::string> committedDelta;
    std::optional<std::string> errorMessage;

    friend bool operator==(const VoiceStatusUpdate&, const VoiceStatusUpdate&) = default;
};

struct ScreenStreamConfig {
    std::int64_t maxWidth = 0;
    std::int64_t fps = 0;
    double followCursorZoom = 0;
    std::int64_t displayIndex = 0;

    friend bool operator==(const ScreenStreamConfig&, const ScreenStreamConfig&) = default;
};

struct ScreenVideoFrame {
    std::uint64_t sequence = 0;
    bool isKeyFrame = false;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::optional<Bytes> sps;  // bare NAL units, present with key frames
    std::optional<Bytes> pps;
    Bytes avccData;  // length-prefixed NAL units as the encoder emits them

    friend bool operator==(const ScreenVideoFrame&, const ScreenVideoFrame&) = default;
};

struct ScreenStreamStatus {
    enum class State { streaming, stopped, permissionRequired, failed };

    State state = State::stopped;
    std::int64_t displayCount = 0;
    std::int64_t activeDisplayIndex = 0;
    std::optional<std::string> errorMessage;

    friend bool operator==(const ScreenStreamStatus&, const ScreenStreamStatus&) = default;
};

struct ClipboardStatusUpdate {
    enum class ContentKind { empty, text, image, screenshot };

    bool hasContent = false;
    ContentKind kind = ContentKind::empty;
    std::int64_t changeCount = 0;

    friend bool operator==(const ClipboardStatusUpdate&, const ClipboardStatusUpdate&) = default;
};

template <>
struct EnumNames<AbsolutePointerAction::Action> {
    static constexpr std::array<std::string_view, 6> names = {"move",       "leftClick", "doubleClick",
                                                              "rightClick", "leftDown",  "leftUp"};
};
template <>
struct EnumNames<VoiceStatusUpdate::State> {
    static constexpr std::array<std::string_view, 4> names = {"listening", "transcribing", "completed", "failed"};
};
template <>
struct EnumNames<ScreenStreamStatus::State> {
    static constexpr std::array<std::string_view, 4> names = {"streaming", "stopped", "permissionRequired", "failed"};
};
template <>
struct EnumNames<ClipboardStatusUpdate::ContentKind> {
    static constexpr std::array<std::string_view, 4> names = {"empty", "text", "image", "screenshot"};
};

#define RAVU_DECLARE_JSON_RECORD(Type)                                      \
    template <>                                                             \
    struct JsonCoder<Type> {                                                \
        static JsonValue encode(const Type& value);                         \
        static Type decode(const JsonValue& value, const CodingPath& path); \
    }

RAVU_DECLARE_JSON_RECORD(ClientHello);
RAVU_DECLARE_JSON_RECORD(HostWelcome);
RAVU_DECLARE_JSON_RECORD(KeyEvent);
RAVU_DECLARE_JSON_RECORD(CustomChord);
RAVU_DECLARE_JSON_RECORD(AbsolutePointerAction);
RAVU_DECLARE_JSON_RECORD(VoiceSessionConfig);
RAVU_DECLARE_JSON_RECORD(VoiceStatusUpdate);
RAVU_DECLARE_JSON_RECORD(ScreenStreamConfig);
RAVU_DECLARE_JSON_RECORD(ScreenVideoFrame);
RAVU_DECLARE_JSON_RECORD(ScreenStreamStatus);
RAVU_DECLARE_JSON_RECORD(ClipboardStatusUpdate);

#undef RAVU_DECLARE_JSON_RECORD

}  // namespace ravu
