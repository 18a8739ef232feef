#pragma once

#include <QMetaType>
#include <string>

namespace ravu {

// Where the Whisper model's loading stands. `loading` and `ready` carry the model's identifier,
// `failed` a message for the user, `idle` nothing.
struct WhisperLoadState {
    enum class Kind { loading, ready, failed, idle };

    Kind kind = Kind::idle;
    std::string text;  // the model identifier or the failure message

    static WhisperLoadState idle() { return {}; }
    static WhisperLoadState loading(std::string modelIdentifier) { return {Kind::loading, std::move(modelIdentifier)}; }
    static WhisperLoadState ready(std::string modelIdentifier) { return {Kind::ready, std::move(modelIdentifier)}; }
    static WhisperLoadState failed(std::string message) { return {Kind::failed, std::move(message)}; }

    bool isIdle() const { return kind == Kind::idle; }
    bool isReady() const { return kind == Kind::ready; }

    friend bool operator==(const WhisperLoadState&, const WhisperLoadState&) = default;
};

}  // namespace ravu

Q_DECLARE_METATYPE(ravu::WhisperLoadState)
