/*
 * Turns the polish state into the one line the interface shows, reading fraction or text just for
 * the kinds that carry them.
 */
#include "companion/voice/polish/LocalPolishState.h"

#include <cmath>

namespace ravu {

std::string LocalPolishState::label() const {
    switch (kind) {
        case Kind::downloading:
            // Rounded to the nearest whole percent: 0.426 shows as 43%.
            return "Downloading on-device LLM\u2026 " + std::to_string(std::lround(fraction * 100)) + "%";
        case Kind::ready:
            return text + " Active on CPU ($0 local)";
        case Kind::failed:
            return "Error: " + text;
        case Kind::notDownloaded:
            return "Not downloaded (optional 1-click install)";
        case Kind::loading:
            return "Loading on CPU\u2026";
    }
    return {};
}

}  // namespace ravu
