#include "companion/server/NonceReplayGuard.h"

#include <algorithm>
#include <cstring>

namespace ravu {
namespace {

constexpr std::size_t kSmallestIndex = 4096;

}  // namespace

NonceReplayGuard::NonceReplayGuard(std::size_t capacity)
    : m_capacity(std::clamp<std::size_t>(capacity, 1, std::size_t{1} << 31)), m_index(kSmallestIndex, 0) {}

bool NonceReplayGuard::acceptFresh(ByteView box) {
    if (box.size() < kNonceLength) return false;
    Nonce nonce;
    std::copy_n(box.begin(), kNonceLength, nonce.begin());
    bool first = false;
    {
        const std::lock_guard lock(m_mutex);
        if (!insertLocked(nonce)) return false;
        first = m_unsaved == 0;
        m_unsaved = std::min(m_unsaved + 1, m_ring.size());
    }
    if (first && m_onFirstUnsaved) m_onFirstUnsaved();
    return true;
}

void NonceReplayGuard::clear() {
    const std::lock_guard lock(m_mutex);
    m_ring = {};
    m_next = 0;
    m_index.assign(kSmallestIndex, 0);
    m_unsaved = 0;
}

std::size_t NonceReplayGuard::size() const {
    const std::lock_guard lock(m_mutex);
    return m_ring.size();
}

std::vector<NonceReplayGuard::Nonce> NonceReplayGuard::takeUnsaved() {
    const std::lock_guard lock(m_mutex);
    std::vector<Nonce> unsaved = newestLocked(m_unsaved);
    m_unsaved = 0;
    return unsaved;
}

void NonceReplayGuard::restore(const std::vector<Nonce>& nonces) {
    const std::lock_guard lock(m_mutex);
    const std::vector<Nonce> newer = newestLocked(m_ring.size());
    const std::size_t unsaved = m_unsaved;
    m_ring = {};
    m_next = 0;
    m_index.assign(kSmallestIndex, 0);
    for (const Nonce& nonce : nonces) insertLocked(nonce);
    for (const Nonce& nonce : newer) insertLocked(nonce);
    m_unsaved = std::min(unsaved, m_ring.size());
}

// The newest `count` entries, oldest first: they end just before m_next once the ring is full,
// at its end while it fills.
std::vector<NonceReplayGuard::Nonce> NonceReplayGuard::newestLocked(std::size_t count) const {
    std::vector<Nonce> newest;
    newest.reserve(count);
    const std::size_t end = m_ring.size() < m_capacity ? m_ring.size() : m_next;
    for (std::size_t back = count; back > 0; --back)
        newest.push_back(m_ring[(end + m_ring.size() - back) % m_ring.size()]);
    return newest;
}

// False when the nonce is remembered already.
bool NonceReplayGuard::insertLocked(const Nonce& nonce) {
    const std::size_t mask = m_index.size() - 1;
    for (std::size_t slot = homeSlot(nonce); m_index[slot] != 0; slot = (slot + 1) & mask) {
        if (m_ring[m_index[slot] - 1] == nonce) return false;
    }
    std::size_t position = m_ring.size();
    if (m_ring.size() < m_capacity) {
        m_ring.push_back(nonce);
        if (growIndexIfNeeded()) return true;  // the new index holds it already
    } else {
        position = m_next;
        removeFromIndex(m_ring[position]);
        m_ring[position] = nonce;
        m_next = (m_next + 1) % m_capacity;
    }
    placeInIndex(static_cast<std::uint32_t>(position + 1));
    return true;
}

// Nonces are random, and only boxes that opened with the key get here: their bytes spread well.
std::size_t NonceReplayGuard::homeSlot(const Nonce& nonce) const {
    std::uint64_t head = 0;
    std::uint32_t tail = 0;
    std::memcpy(&head, nonce.data(), sizeof head);
    std::memcpy(&tail, nonce.data() + sizeof head, sizeof tail);
    const std::uint64_t mixed = (head ^ (std::uint64_t{tail} << 17)) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(mixed >> 32) & (m_index.size() - 1);
}

void NonceReplayGuard::placeInIndex(std::uint32_t entry) {
    const std::size_t mask = m_index.size() - 1;
    std::size_t slot = homeSlot(m_ring[entry - 1]);
    while (m_index[slot] != 0) slot = (slot + 1) & mask;
    m_index[slot] = entry;
}

// Backward-shift deletion: entries after the hole that may move into it do, so every probe
// sequence stays unbroken without tombstones.
void NonceReplayGuard::removeFromIndex(const Nonce& nonce) {
    const std::size_t mask = m_index.size() - 1;
    std::size_t hole = homeSlot(nonce);
    while (m_index[hole] != 0 && m_ring[m_index[hole] - 1] != nonce) hole = (hole + 1) & mask;
    if (m_index[hole] == 0) return;
    m_index[hole] = 0;
    for (std::size_t slot = (hole + 1) & mask; m_index[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t home = homeSlot(m_ring[m_index[slot] - 1]);
        // The entry stays when its home lies cyclically after the hole, up to its own slot.
        const bool staysPut = hole <= slot ? (hole < home && home <= slot) : (hole < home || home <= slot);
        if (staysPut) continue;
        m_index[hole] = m_index[slot];
        m_index[slot] = 0;
        hole = slot;
    }
}

bool NonceReplayGuard::growIndexIfNeeded() {
    if (m_ring.size() * 2 <= m_index.size()) return false;
    m_index.assign(m_index.size() * 2, 0);
    for (std::size_t position = 0; position < m_ring.size(); ++position) {
        placeInIndex(static_cast<std::uint32_t>(position + 1));
    }
    return true;
}

}  // namespace ravu
