#include "companion/voice/whisper/WhisperLoadState.h"

#include <utility>

namespace ravu {

WhisperLoadState WhisperLoadState::loading(std::string modelIdentifier, std::optional<int> downloadPercent) {
    return {Kind::loading, std::move(modelIdentifier), downloadPercent};
}

WhisperLoadState WhisperLoadState::ready(std::string modelIdentifier) {
    return {Kind::ready, std::move(modelIdentifier), std::nullopt};
}

WhisperLoadState WhisperLoadState::failed(std::string message) {
    return {Kind::failed, std::move(message), std::nullopt};
}

std::string WhisperLoadState::label() const {
    switch (kind) {
        case Kind::loading: {
            std::string shown = "Loading " + text + "\u2026";
            if (downloadPercent) (shown += ' ') += std::to_string(*downloadPercent) + '%';
            return shown;
        }
        case Kind::ready:
            return "Ready (" + text + ")";
        case Kind::failed:
            return "Error: " + text;
        case Kind::idle:
            return "Ready on demand";
    }
    return {};
}

}  // namespace ravu
