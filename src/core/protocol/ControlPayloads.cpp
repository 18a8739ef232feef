#include "core/protocol/ControlPayloads.h"

namespace ravu {

// Records are objects with one member per field; optional fields are left out when absent and
// read as absent when missing or null; every other field is required.

JsonValue JsonCoder<ClientHello>::encode(const ClientHello& hello) {
    return JsonObjectWriter()
        .field("clientID", hello.clientID)
        .field("deviceName", hello.deviceName)
        .field("platform", hello.platform)
        .field("protocolVersion", hello.protocolVersion)
        .optionalField("supportID", hello.supportID)
        .take();
}

ClientHello JsonCoder<ClientHello>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.clientID = reader.required<Uuid>("clientID"),
            .deviceName = reader.required<std::string>("deviceName"),
            .platform = reader.required<ClientPlatform>("platform"),
            .protocolVersion = reader.required<std::int64_t>("protocolVersion"),
            .supportID = reader.optional<std::string>("supportID")};
}

JsonValue JsonCoder<HostWelcome>::encode(const HostWelcome& welcome) {
    return JsonObjectWriter()
        .field("hostID", welcome.hostID)
        .field("hostName", welcome.hostName)
        .field("udpPort", welcome.udpPort)
        .field("settings", welcome.settings)
        .field("whisperReady", welcome.whisperReady)
        .field("activeWhisperModel", welcome.activeWhisperModel)
        .field("accessibilityGranted", welcome.accessibilityGranted)
        .take();
}

HostWelcome JsonCoder<HostWelcome>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.hostID = reader.required<Uuid>("hostID"),
            .hostName = reader.required<std::string>("hostName"),
            .udpPort = reader.required<std::uint16_t>("udpPort"),
            .settings = reader.required<ControlSettings>("settings"),
            .whisperReady = reader.required<bool>("whisperReady"),
            .activeWhisperModel = reader.required<std::string>("activeWhisperModel"),
            .accessibilityGranted = reader.required<bool>("accessibilityGranted")};
}

JsonValue JsonCoder<KeyEvent>::encode(const KeyEvent& event) {
    return JsonObjectWriter()
        .field("keyName", event.keyName)
        .field("isDown", event.isDown)
        .field("modifiers", event.modifiers)
        .field("isRepeat", event.isRepeat)
        .take();
}

KeyEvent JsonCoder<KeyEvent>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.keyName = reader.required<std::string>("keyName"),
            .isDown = reader.required<bool>("isDown"),
            .modifiers = reader.required<std::vector<KeyModifier>>("modifiers"),
            .isRepeat = reader.required<bool>("isRepeat")};
}

JsonValue JsonCoder<CustomChord>::encode(const CustomChord& chord) {
    return JsonObjectWriter().field("keyName", chord.keyName).field("modifiers", chord.modifiers).take();
}

CustomChord JsonCoder<CustomChord>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.keyName = reader.required<std::string>("keyName"),
            .modifiers = reader.required<std::vector<KeyModifier>>("modifiers")};
}

JsonValue JsonCoder<AbsolutePointerAction>::encode(const AbsolutePointerAction& action) {
    return JsonObjectWriter()
        .field("normX", action.normX)
        .field("normY", action.normY)
        .field("displayIndex", action.displayIndex)
        .field("action", action.action)
        .take();
}

AbsolutePointerAction JsonCoder<AbsolutePointerAction>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.normX = reader.required<double>("normX"),
            .normY = reader.required<double>("normY"),
            .displayIndex = reader.required<std::int64_t>("displayIndex"),
            .action = reader.required<AbsolutePointerAction::Action>("action")};
}

JsonValue JsonCoder<VoiceSessionConfig>::encode(const VoiceSessionConfig& config) {
    return JsonObjectWriter()
        .field("sessionID", config.sessionID)
        .field("sampleRate", config.sampleRate)
        .field("autoPressReturn", config.autoPressReturn)
        .take();
}

VoiceSessionConfig JsonCoder<VoiceSessionConfig>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.sessionID = reader.required<Uuid>("sessionID"),
            .sampleRate = reader.required<std::int64_t>("sampleRate"),
            .autoPressReturn = reader.required<bool>("autoPressReturn")};
}

JsonValue JsonCoder<VoiceStatusUpdate>::encode(const VoiceStatusUpdate& update) {
    return JsonObjectWriter()
        .field("sessionID", update.sessionID)
        .field("state", update.state)
        .optionalField("transcript", update.transcript)
        .optionalField("committedDelta", update.committedDelta)
        .optionalField("errorMessage", update.errorMessage)
        .take();
}

VoiceStatusUpdate JsonCoder<VoiceStatusUpdate>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.sessionID = reader.required<Uuid>("sessionID"),
            .state = reader.required<VoiceStatusUpdate::State>("state"),
            .transcript = reader.optional<std::string>("transcript"),
            .committedDelta = reader.optional<std::string>("committedDelta"),
            .errorMessage = reader.optional<std::string>("errorMessage")};
}

JsonValue JsonCoder<ScreenStreamConfig>::encode(const ScreenStreamConfig& config) {
    return JsonObjectWriter()
        .field("maxWidth", config.maxWidth)
        .field("fps", config.fps)
        .field("followCursorZoom", config.followCursorZoom)
        .field("displayIndex", config.displayIndex)
        .take();
}

ScreenStreamConfig JsonCoder<ScreenStreamConfig>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.maxWidth = reader.required<std::int64_t>("maxWidth"),
            .fps = reader.required<std::int64_t>("fps"),
            .followCursorZoom = reader.required<double>("followCursorZoom"),
            .displayIndex = reader.required<std::int64_t>("displayIndex")};
}

JsonValue JsonCoder<ScreenVideoFrame>::encode(const ScreenVideoFrame& frame) {
    return JsonObjectWriter()
        .field("sequence", frame.sequence)
        .field("isKeyFrame", frame.isKeyFrame)
        .field("width", frame.width)
        .field("height", frame.height)
        .field("avccData", frame.avccData)
        .optionalField("sps", frame.sps)
        .optionalField("pps", frame.pps)
        .take();
}

ScreenVideoFrame JsonCoder<ScreenVideoFrame>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.sequence = reader.required<std::uint64_t>("sequence"),
            .isKeyFrame = reader.required<bool>("isKeyFrame"),
            .width = reader.required<std::int64_t>("width"),
            .height = reader.required<std::int64_t>("height"),
            .sps = reader.optional<Bytes>("sps"),
            .pps = reader.optional<Bytes>("pps"),
            .avccData = reader.required<Bytes>("avccData")};
}

JsonValue JsonCoder<ScreenStreamStatus>::encode(const ScreenStreamStatus& status) {
    return JsonObjectWriter()
        .field("state", status.state)
        .field("displayCount", status.displayCount)
        .field("activeDisplayIndex", status.activeDisplayIndex)
        .optionalField("errorMessage", status.errorMessage)
        .take();
}

ScreenStreamStatus JsonCoder<ScreenStreamStatus>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.state = reader.required<ScreenStreamStatus::State>("state"),
            .displayCount = reader.required<std::int64_t>("displayCount"),
            .activeDisplayIndex = reader.required<std::int64_t>("activeDisplayIndex"),
            .errorMessage = reader.optional<std::string>("errorMessage")};
}

JsonValue JsonCoder<ClipboardStatusUpdate>::encode(const ClipboardStatusUpdate& update) {
    return JsonObjectWriter()
        .field("hasContent", update.hasContent)
        .field("kind", update.kind)
        .field("changeCount", update.changeCount)
        .take();
}

ClipboardStatusUpdate JsonCoder<ClipboardStatusUpdate>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.hasContent = reader.required<bool>("hasContent"),
            .kind = reader.required<ClipboardStatusUpdate::ContentKind>("kind"),
            .changeCount = reader.required<std::int64_t>("changeCount")};
}

}  // namespace ravu
