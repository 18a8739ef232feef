#include "companion/network/ByteQueue.h"

#include <cassert>
#include <iterator>

namespace ravu {

void ByteQueue::append(const std::uint8_t* data, std::size_t count) {
    // Compact once the consumed front outweighs what is left, so appends amortise to O(1).
    if (m_head > 0 && m_head >= size()) {
        m_storage.erase(m_storage.begin(), m_storage.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
    m_storage.insert(m_storage.end(), data, data + count);
}

Bytes ByteQueue::take(std::size_t count) {
    assert(count <= size());
    const auto first = m_storage.begin() + static_cast<std::ptrdiff_t>(m_head);
    Bytes taken(first, first + static_cast<std::ptrdiff_t>(count));
    m_head += count;
    if (m_head == m_storage.size()) {
        m_storage.clear();
        m_head = 0;
    }
    return taken;
}

}  // namespace ravu
