#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "core/support/Bytes.h"

namespace ravu {

// Remembers the nonces of the last `capacity` accepted sealed boxes, so a box recorded by an
// observer and sent again is refused. Honest peers never repeat a random 12-byte nonce. Older
// boxes and boxes from before a restart are not recognised. Not thread-safe.
class NonceReplayGuard {
public:
    static constexpr std::size_t kNonceLength = 12;
    static constexpr std::size_t kDefaultCapacity = 65536;

    explicit NonceReplayGuard(std::size_t capacity = kDefaultCapacity);

    // For a box that opened: true when its nonce is new (it is remembered then, and the oldest
    // one forgotten once the window is full); false for a replay. A box shorter than a nonce
    // never opens, so it is refused too.
    bool acceptFresh(ByteView box);

    void clear();
    std::size_t size() const { return m_seen.size(); }

private:
    using Nonce = std::array<std::uint8_t, kNonceLength>;
    struct NonceHash {
        std::size_t operator()(const Nonce& nonce) const noexcept {
            std::uint64_t head = 0;  // random bytes: the first eight spread well enough
            std::memcpy(&head, nonce.data(), sizeof head);
            return static_cast<std::size_t>(head);
        }
    };

    const std::size_t m_capacity;
    std::unordered_set<Nonce, NonceHash> m_seen;
    std::vector<Nonce> m_order;  // a ring of the remembered nonces, oldest at m_next once full
    std::size_t m_next = 0;
};

}  // namespace ravu
