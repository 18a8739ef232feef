/*
 * Limits reports per peer: admit() either counts a report as held back or lets it through with the
 * count so far.
 */
#include "companion/server/PeerEventLimiter.h"

#include <iterator>

namespace ravu {

PeerEventLimiter::PeerEventLimiter(std::chrono::nanoseconds interval, Clock clock)
    : m_interval(interval), m_clock(std::move(clock)) {}

std::optional<std::int64_t> PeerEventLimiter::admit(const std::string& peer) {
    const auto now = m_clock();
    const auto found = m_peers.find(peer);
    if (found != m_peers.end()) {
        PeerState& state = found->second;
        // Held-back reports leave lastAdmitted alone, so a steady flood still gets one through per
        // interval. With a one-second interval, reports at 0, 0.2, 0.9 and 1.0 s return 0,
        // nothing, nothing and 2.
        if (now - state.lastAdmitted < m_interval) {
            ++state.heldBack;
            return std::nullopt;
        }
        const auto heldBack = state.heldBack;
        state = {now, 0};
        return heldBack;
    }
    if (m_peers.size() >= kMaxTrackedPeers) forgetQuietPeers(now);
    // Thousands of peers all reporting within one interval: a flood, not news.
    if (m_peers.size() >= kMaxTrackedPeers) return std::nullopt;
    m_peers.emplace(peer, PeerState{now, 0});
    return 0;
}

void PeerEventLimiter::forgetQuietPeers(std::chrono::nanoseconds now) {
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        it = now - it->second.lastAdmitted >= m_interval ? m_peers.erase(it) : std::next(it);
    }
}

}  // namespace ravu
