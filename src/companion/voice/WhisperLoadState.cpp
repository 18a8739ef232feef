#include "companion/voice/WhisperLoadState.h"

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
            std::string text = "Loading " + payload + "\u2026";
            if (downloadPercent) (text += ' ') += std::to_string(*downloadPercent) + '%';
            return text;
        }
        case Kind::ready:
            return "Ready (" + payload + ")";
        case Kind::failed:
            return "Error: " + payload;
        case Kind::idle:
            return "Ready on demand";
    }
    return {};
}

}  // namespace ravu
