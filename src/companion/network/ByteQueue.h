#pragma once

#include <cstddef>

#include "core/support/Bytes.h"

namespace ravu {

// A first-in first-out byte buffer: appends at the back, takes from the front without moving the
// rest on every take.
class ByteQueue {
public:
    std::size_t size() const { return m_storage.size() - m_head; }
    bool empty() const { return size() == 0; }

    void append(const std::uint8_t* data, std::size_t count);
    // Removes and returns the first `count` bytes; `count` must not exceed size().
    Bytes take(std::size_t count);

private:
    Bytes m_storage;
    std::size_t m_head = 0;
};

}  // namespace ravu
