#pragma once

#include <QMetaType>
#include <optional>
#include <string>

namespace ravu {

// Where the Whisper model stands. Compared by case and payload.
struct WhisperLoadState {
    enum class Kind { loading, ready, failed, idle };

    Kind kind = Kind::idle;
    std::string text;  // the model identifier (loading, ready) or the error's text (failed)
    // While the model file downloads before its load: the share received, 0 to 100.
    std::optional<int> downloadPercent;

    static WhisperLoadState loading(std::string modelIdentifier, std::optional<int> downloadPercent = std::nullopt);
    static WhisperLoadState ready(std::string modelIdentifier);
    static WhisperLoadState failed(std::string message);
    static WhisperLoadState idle() { return {}; }

    bool isIdle() const { return kind == Kind::idle; }
    bool isReady() const { return kind == Kind::ready; }

    // "Loading <id>…" (with " N%" while downloading), "Ready (<id>)", "Error: <message>",
    // "Ready on demand".
    std::string label() const;

    friend bool operator==(const WhisperLoadState&, const WhisperLoadState&) = default;
};

}  // namespace ravu

Q_DECLARE_METATYPE(ravu::WhisperLoadState)
