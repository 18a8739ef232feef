#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/support/Bytes.h"

namespace ravu {

// 16-bit little-endian mono PCM that never changes once made, in blocks shared by every copy:
// copying it costs a few pointers, whatever its length, so a preview can hand a recogniser on
// another thread the whole utterance so far while the stream goes on recording. Any thread.
class PcmAudio {
public:
    PcmAudio() = default;
    // The bytes as one block.
    PcmAudio(Bytes bytes);

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // The samples scaled to ±1 (s / 32768); a trailing odd byte is ignored.
    std::vector<float> floatSamples() const;
    // The bytes in one piece.
    Bytes joined() const;

private:
    friend class PcmBuffer;
    using Block = std::shared_ptr<const Bytes>;

    std::vector<Block> m_blocks;
    std::size_t m_size = 0;
};

// The growing PCM of one stream. Bytes are appended to a block of its own; a snapshot freezes
// that block and shares it, and later bytes start a new one, so nothing shared is ever written.
// One thread.
class PcmBuffer {
public:
    std::size_t size() const { return m_frozen.size() + m_current.size(); }
    bool empty() const { return size() == 0; }

    void append(ByteView bytes);
    // Everything so far, shared with the buffer.
    PcmAudio snapshot();
    // Everything so far; the buffer is empty afterwards.
    PcmAudio take();
    // `audio`'s last `bytes` (whole samples) go in front of what the buffer holds.
    void prepend(const PcmAudio& audio, std::size_t bytes);

private:
    void freeze();

    PcmAudio m_frozen;
    Bytes m_current;
};

}  // namespace ravu
