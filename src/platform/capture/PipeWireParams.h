#pragma once

#include <cstdint>
#include <vector>

struct spa_pod;

namespace ravu::platform {

// The parameters the capture offers PipeWire, built in a buffer of their own: the formats it can
// read (BGRx and BGRA at any size, any rate up to the one asked for), and, once a format is
// agreed, the buffers it takes (shared memory only, never DMA-BUF) with header and cursor
// metadata. The pods live as long as the object.
class PipeWireParams {
public:
    const spa_pod* enumFormat(int width, int height, int maxFramesPerSecond);
    std::vector<const spa_pod*> bufferParams();

    // An agreed format that carries a DMA-BUF modifier: GPU buffers, not readable here.
    static bool offersGpuBuffersOnly(const spa_pod* format);

private:
    std::uint8_t m_buffer[2048]{};
    std::size_t m_used = 0;
};

}  // namespace ravu::platform
