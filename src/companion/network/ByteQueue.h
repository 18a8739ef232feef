#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/support/Bytes.h"

namespace ravu {

// A first-in first-out byte buffer over one ring of memory: appends at the back, takes from the
// front, and lets a reader fill its back in place (a socket read straight into the buffer). The
// ring grows to twice what it must hold and never moves bytes otherwise.
class ByteQueue {
public:
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    void append(const std::uint8_t* data, std::size_t count);
    // Removes and returns the first `count` bytes; `count` must not exceed size().
    Bytes take(std::size_t count);
    // Moves the first out.size() bytes into `out`; out.size() must not exceed size().
    void takeInto(std::span<std::uint8_t> out);

    // Free room at the back, after growing the ring to take `wanted` more bytes: at least one
    // byte and at most `wanted`, fewer where the ring wraps. Its bytes join the queue through
    // commitBack().
    std::span<std::uint8_t> spaceAtBack(std::size_t wanted);
    void commitBack(std::size_t count);

private:
    void reserve(std::size_t total);
    std::size_t backOffset() const { return (m_head + m_size) % m_capacity; }

    std::unique_ptr<std::uint8_t[]> m_ring;
    std::size_t m_capacity = 0;
    std::size_t m_head = 0;  // offset of the first byte
    std::size_t m_size = 0;
};

}  // namespace ravu
