#include "core/protocol/ControlEnums.h"

namespace ravu {

std::string_view hudLabel(RavuTrackpadGestureAction action) {
    static constexpr std::array<std::string_view, 9> kLabels = {
        "",     "Mission Control", "App Expos\u00e9", "Show Desktop", "Previous Desktop", "Next Desktop",
        "Back", "Forward",         "Launchpad",
    };
    return kLabels[static_cast<std::size_t>(action)];
}

}  // namespace ravu
