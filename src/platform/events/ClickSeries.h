#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/events/HostEvents.h"

namespace ravu::platform {

// Desktop clients count clicks themselves, from presses close in time and place. A press that
// continues the series (the next state, or the same state once the series holds at its cap of 3)
// is one more click; one that starts a series at state N first needs the N - 1 clicks before it.
// Click states never exceed 255 (a wire byte). One series per button.
class ClickSeries {
public:
    // The clicks to make just before this press.
    int clicksBefore(MouseButtonNumber button, std::int64_t clickState) const {
        const std::int64_t state = clamped(clickState);
        const std::int64_t last = m_lastState[index(button)];
        const bool continues = state == last + 1 || (state >= 3 && state == last);
        return continues ? 0 : static_cast<int>(state - 1);
    }
    void released(MouseButtonNumber button, std::int64_t clickState) {
        m_lastState[index(button)] = clamped(clickState);
    }

private:
    static std::int64_t clamped(std::int64_t clickState) { return std::clamp<std::int64_t>(clickState, 1, 255); }
    static std::size_t index(MouseButtonNumber button) {
        return std::min<std::size_t>(static_cast<std::size_t>(button), 2);
    }

    std::array<std::int64_t, 3> m_lastState{};
};

}  // namespace ravu::platform
