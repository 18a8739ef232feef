#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "core/support/Bytes.h"

namespace ravu {

// Remembers the nonces of the last `capacity` accepted sealed boxes, so a box recorded by an
// observer and sent again is refused. Honest peers never repeat a random 12-byte nonce. Nonces
// are compared whole, so a fresh box is never taken for a replay; a box older than the window is
// not recognised. What it remembers can be saved and restored across runs. Thread-safe: the
// control channels and the input-datagram reader share one.
class NonceReplayGuard {
public:
    static constexpr std::size_t kNonceLength = 12;
    static constexpr std::size_t kDefaultCapacity = std::size_t{1} << 20;
    using Nonce = std::array<std::uint8_t, kNonceLength>;

    explicit NonceReplayGuard(std::size_t capacity = kDefaultCapacity);

    // Called, on the accepting thread and outside the guard's lock, when a nonce is accepted
    // while nothing else waited to be saved. Set before the guard is shared.
    void setOnFirstUnsaved(std::function<void()> notify) { m_onFirstUnsaved = std::move(notify); }

    // For a box that opened: true when its nonce is new (it is remembered then, and the oldest
    // one forgotten once the window is full); false for a replay. A box shorter than a nonce
    // never opens, so it is refused too.
    bool acceptFresh(ByteView box);

    // Forgets everything, saved or not.
    void clear();
    std::size_t size() const;
    std::size_t capacity() const { return m_capacity; }

    // The nonces accepted since the last call (or the last restore), oldest first; at most the
    // window's worth.
    std::vector<Nonce> takeUnsaved();
    // Remembers nonces saved by an earlier run, oldest first, as older than any accepted since;
    // they count as saved.
    void restore(const std::vector<Nonce>& nonces);

private:
    bool insertLocked(const Nonce& nonce);
    std::vector<Nonce> newestLocked(std::size_t count) const;
    std::size_t homeSlot(const Nonce& nonce) const;
    void placeInIndex(std::uint32_t entry);
    void removeFromIndex(const Nonce& nonce);
    bool growIndexIfNeeded();

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    // A ring of the remembered nonces in the order they came; once full, the oldest is at m_next.
    std::vector<Nonce> m_ring;
    std::size_t m_next = 0;
    // Open addressing with linear probing: each slot holds a ring position plus one, 0 when empty;
    // at most half the slots are used.
    std::vector<std::uint32_t> m_index;
    std::size_t m_unsaved = 0;  // the newest this many in the ring
    std::function<void()> m_onFirstUnsaved;
};

}  // namespace ravu
