#include "core/audio/PcmAudio.h"

#include <algorithm>
#include <cstdint>

namespace ravu {

PcmAudio::PcmAudio(Bytes bytes) : m_size(bytes.size()) {
    if (!bytes.empty()) m_blocks.push_back(std::make_shared<const Bytes>(std::move(bytes)));
}

// A block may end inside a sample (chunks of odd length arrive as they are): its last byte then
// pairs with the next block's first.
std::vector<float> PcmAudio::floatSamples() const {
    std::vector<float> samples;
    samples.reserve(m_size / 2);
    int low = -1;  // the first byte of a sample whose second byte is still to come
    for (const Block& block : m_blocks) {
        for (const std::uint8_t byte : *block) {
            if (low < 0) {
                low = byte;
                continue;
            }
            const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | byte << 8));
            samples.push_back(static_cast<float>(value) * (1.0f / 32768.0f));
            low = -1;
        }
    }
    return samples;
}

Bytes PcmAudio::joined() const {
    Bytes bytes;
    bytes.reserve(m_size);
    for (const Block& block : m_blocks) bytes.insert(bytes.end(), block->begin(), block->end());
    return bytes;
}

void PcmBuffer::append(ByteView bytes) { m_current.insert(m_current.end(), bytes.begin(), bytes.end()); }

void PcmBuffer::freeze() {
    if (m_current.empty()) return;
    m_frozen.m_size += m_current.size();
    m_frozen.m_blocks.push_back(std::make_shared<const Bytes>(std::move(m_current)));
    m_current = Bytes();
}

PcmAudio PcmBuffer::snapshot() {
    freeze();
    return m_frozen;
}

PcmAudio PcmBuffer::take() {
    freeze();
    PcmAudio all = std::move(m_frozen);
    m_frozen = PcmAudio();
    return all;
}

void PcmBuffer::prepend(const PcmAudio& audio, std::size_t bytes) {
    const Bytes earlier = audio.joined();
    bytes = std::min(bytes, earlier.size()) & ~std::size_t{1};
    Bytes joined(earlier.end() - static_cast<std::ptrdiff_t>(bytes), earlier.end());
    const Bytes later = take().joined();
    joined.insert(joined.end(), later.begin(), later.end());
    m_current = std::move(joined);
}

}  // namespace ravu
