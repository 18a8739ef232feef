#include "companion/network/ByteQueue.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

namespace ravu {

void ByteQueue::reserve(std::size_t total) {
    if (total <= m_capacity) return;
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(total, 4096));
    auto ring = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    const std::size_t size = m_size;
    takeInto(std::span(ring.get(), size));
    m_ring = std::move(ring);
    m_capacity = capacity;
    m_head = 0;
    m_size = size;
}

void ByteQueue::append(const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        const std::span<std::uint8_t> space = spaceAtBack(count);
        std::memcpy(space.data(), data, space.size());
        commitBack(space.size());
        data += space.size();
        count -= space.size();
    }
}

Bytes ByteQueue::take(std::size_t count) {
    Bytes taken(count);
    takeInto(taken);
    return taken;
}

void ByteQueue::takeInto(std::span<std::uint8_t> out) {
    assert(out.size() <= m_size);
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t piece = std::min(out.size() - done, m_capacity - m_head);
        std::memcpy(out.data() + done, m_ring.get() + m_head, piece);
        done += piece;
        m_head = (m_head + piece) % m_capacity;
        m_size -= piece;
    }
    if (m_size == 0) m_head = 0;
}

std::span<std::uint8_t> ByteQueue::spaceAtBack(std::size_t wanted) {
    reserve(m_size + std::max<std::size_t>(wanted, 1));
    const std::size_t back = backOffset();
    const std::size_t room = back >= m_head && m_size < m_capacity ? m_capacity - back : m_head - back;
    return {m_ring.get() + back, std::min(std::max<std::size_t>(wanted, 1), room)};
}

void ByteQueue::commitBack(std::size_t count) {
    assert(m_size + count <= m_capacity);
    m_size += count;
}

}  // namespace ravu
