#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace ravu {

// Lets one report per peer through each interval and counts the ones held back, so a peer that
// floods bad frames costs one telemetry event a second instead of one per frame. The clock is
// monotonic and injectable.
class PeerEventLimiter {
public:
    using Clock = std::function<std::chrono::nanoseconds()>;

    // Peers remembered at most; past that, peers quiet for a whole interval are forgotten, and
    // new peers are held back while every remembered one is still within its interval.
    static constexpr std::size_t kMaxTrackedPeers = 4096;

    PeerEventLimiter(std::chrono::nanoseconds interval, Clock clock);

    // Absent while the peer is held back; otherwise the number of its reports held back since
    // its last one went through.
    std::optional<std::int64_t> admit(const std::string& peer);

private:
    struct PeerState {
        std::chrono::nanoseconds lastAdmitted;
        std::int64_t heldBack = 0;
    };

    void forgetQuietPeers(std::chrono::nanoseconds now);

    const std::chrono::nanoseconds m_interval;
    const Clock m_clock;
    std::unordered_map<std::string, PeerState> m_peers;
};

}  // namespace ravu
