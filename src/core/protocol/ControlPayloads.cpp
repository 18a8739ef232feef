#include "core/protocol/ControlPayloads.h"

namespace ravu {

// Records are objects with one member per field; optional fields are left out when absent and
// read as absent when missing or null; every other field is required.

JsonValue JsonCoder<ClientHello>::encode(const ClientHello& hello) {
    JsonValue object = {{"clientID", encodeJson(hello.clientID)},
                        {"deviceName", encodeJson(hello.deviceName)},
                        {"platform", encodeJson(hello.platform)},
                        {"protocolVersion", encodeJson(hello.protocolVersion)}};
    putOptional(object, "supportID", hello.supportID);
    return object;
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
    return {{"hostID", encodeJson(welcome.hostID)},
            {"hostName", encodeJson(welcome.hostName)},
            {"udpPort", encodeJson(welcome.udpPort)},
            {"settings", encodeJson(welcome.settings)},
            {"whisperReady", encodeJson(welcome.whisperReady)},
            {"activeWhisperModel", encodeJson(welcome.activeWhisperModel)},
            {"accessibilityGranted", encodeJson(welcome.accessibilityGranted)}};
}

HostWelcome JsonCoder<HostWelcome>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.hostID = reader.required<Uuid>("hostID"),
            .hostName = reader.required<std::string>("hostName"),
            .udpPort = reader.required<std::uint16_t>("udpPort"),
            .settings = reader.required<MacControlSettings>("settings"),
            .whisperReady = reader.required<bool>("whisperReady"),
            .activeWhisperModel = reader.required<std::string>("activeWhisperModel"),
            .accessibilityGranted = reader.required<bool>("accessibilityGranted")};
}

JsonValue JsonCoder<KeyEvent>::encode(const KeyEvent& event) {
    return {{"keyName", encodeJson(event.keyName)},
            {"isDown", encodeJson(event.isDown)},
            {"modifiers", encodeJson(event.modifiers)},
            {"isRepeat", encodeJson(event.isRepeat)}};
}

KeyEvent JsonCoder<KeyEvent>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.keyName = reader.required<std::string>("keyName"),
            .isDown = reader.required<bool>("isDown"),
            .modifiers = reader.required<std::vector<KeyModifier>>("modifiers"),
            .isRepeat = reader.required<bool>("isRepeat")};
}

JsonValue JsonCoder<CustomChord>::encode(const CustomChord& chord) {
    return {{"keyName", encodeJson(chord.keyName)}, {"modifiers", encodeJson(chord.modifiers)}};
}

CustomChord JsonCoder<CustomChord>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.keyName = reader.required<std::string>("keyName"),
            .modifiers = reader.required<std::vector<KeyModifier>>("modifiers")};
}

JsonValue JsonCoder<AbsolutePointerAction>::encode(const AbsolutePointerAction& action) {
    return {{"normX", encodeJson(action.normX)},
            {"normY", encodeJson(action.normY)},
            {"displayIndex", encodeJson(action.displayIndex)},
            {"action", encodeJson(action.action)}};
}

AbsolutePointerAction JsonCoder<AbsolutePointerAction>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.normX = reader.required<double>("normX"),
            .normY = reader.required<double>("normY"),
            .displayIndex = reader.required<std::int64_t>("displayIndex"),
            .action = reader.required<AbsolutePointerAction::Action>("action")};
}

JsonValue JsonCoder<VoiceSessionConfig>::encode(const VoiceSessionConfig& config) {
    return {{"sessionID", encodeJson(config.sessionID)},
            {"sampleRate", encodeJson(config.sampleRate)},
            {"autoPressReturn", encodeJson(config.autoPressReturn)}};
}

VoiceSessionConfig JsonCoder<VoiceSessionConfig>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.sessionID = reader.required<Uuid>("sessionID"),
            .sampleRate = reader.required<std::int64_t>("sampleRate"),
            .autoPressReturn = reader.required<bool>("autoPressReturn")};
}

JsonValue JsonCoder<VoiceStatusUpdate>::encode(const VoiceStatusUpdate& update) {
    JsonValue object = {{"sessionID", encodeJson(update.sessionID)}, {"state", encodeJson(update.state)}};
    putOptional(object, "transcript", update.transcript);
    putOptional(object, "committedDelta", update.committedDelta);
    putOptional(object, "errorMessage", update.errorMessage);
    return object;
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
    return {{"maxWidth", encodeJson(config.maxWidth)},
            {"fps", encodeJson(config.fps)},
            {"followCursorZoom", encodeJson(config.followCursorZoom)},
            {"displayIndex", encodeJson(config.displayIndex)}};
}

ScreenStreamConfig JsonCoder<ScreenStreamConfig>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.maxWidth = reader.required<std::int64_t>("maxWidth"),
            .fps = reader.required<std::int64_t>("fps"),
            .followCursorZoom = reader.required<double>("followCursorZoom"),
            .displayIndex = reader.required<std::int64_t>("displayIndex")};
}

JsonValue JsonCoder<ScreenVideoFrame>::encode(const ScreenVideoFrame& frame) {
    JsonValue object = {{"sequence", encodeJson(frame.sequence)},
                        {"isKeyFrame", encodeJson(frame.isKeyFrame)},
                        {"width", encodeJson(frame.width)},
                        {"height", encodeJson(frame.height)},
                        {"avccData", encodeJson(frame.avccData)}};
    putOptional(object, "sps", frame.sps);
    putOptional(object, "pps", frame.pps);
    return object;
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
    JsonValue object = {{"state", encodeJson(status.state)},
                        {"displayCount", encodeJson(status.displayCount)},
                        {"activeDisplayIndex", encodeJson(status.activeDisplayIndex)}};
    putOptional(object, "errorMessage", status.errorMessage);
    return object;
}

ScreenStreamStatus JsonCoder<ScreenStreamStatus>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.state = reader.required<ScreenStreamStatus::State>("state"),
            .displayCount = reader.required<std::int64_t>("displayCount"),
            .activeDisplayIndex = reader.required<std::int64_t>("activeDisplayIndex"),
            .errorMessage = reader.optional<std::string>("errorMessage")};
}

JsonValue JsonCoder<ClipboardStatusUpdate>::encode(const ClipboardStatusUpdate& update) {
    return {{"hasContent", encodeJson(update.hasContent)},
            {"kind", encodeJson(update.kind)},
            {"changeCount", encodeJson(update.changeCount)}};
}

ClipboardStatusUpdate JsonCoder<ClipboardStatusUpdate>::decode(const JsonValue& value, const CodingPath& path) {
    const JsonObjectReader reader(value, path);
    return {.hasContent = reader.required<bool>("hasContent"),
            .kind = reader.required<ClipboardStatusUpdate::ContentKind>("kind"),
            .changeCount = reader.required<std::int64_t>("changeCount")};
}

}  // namespace ravu
