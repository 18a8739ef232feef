#include "companion/server/NonceReplayGuard.h"

#include <algorithm>

namespace ravu {

NonceReplayGuard::NonceReplayGuard(std::size_t capacity) : m_capacity(std::max<std::size_t>(capacity, 1)) {
    m_seen.reserve(m_capacity);
    m_order.reserve(m_capacity);
}

bool NonceReplayGuard::acceptFresh(ByteView box) {
    if (box.size() < kNonceLength) return false;
    Nonce nonce;
    std::copy_n(box.begin(), kNonceLength, nonce.begin());
    if (!m_seen.insert(nonce).second) return false;
    if (m_order.size() < m_capacity) {
        m_order.push_back(nonce);
        return true;
    }
    m_seen.erase(m_order[m_next]);
    m_order[m_next] = nonce;
    m_next = (m_next + 1) % m_capacity;
    return true;
}

void NonceReplayGuard::clear() {
    m_seen.clear();
    m_order.clear();
    m_next = 0;
}

}  // namespace ravu
