#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace ravu::platform {

// One picture as the encoder takes it: NV12 (a full-size luma plane, then one plane of
// interleaved Cb/Cr samples at half width and height), BT.601 video range. Rows are padded to 64
// bytes so that the vector code of the converter and the encoder reads and writes aligned rows.
class Nv12Picture {
public:
    // Both sides must be even and positive.
    Nv12Picture(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int lumaStride() const { return m_stride; }
    int chromaStride() const { return m_stride; }
    std::uint8_t* luma() { return m_data.get(); }
    const std::uint8_t* luma() const { return m_data.get(); }
    std::uint8_t* chroma() { return m_data.get() + static_cast<std::size_t>(m_stride) * m_height; }
    const std::uint8_t* chroma() const { return m_data.get() + static_cast<std::size_t>(m_stride) * m_height; }

private:
    struct FreeWithAv {
        void operator()(std::uint8_t* data) const;
    };

    int m_width;
    int m_height;
    int m_stride;
    std::unique_ptr<std::uint8_t, FreeWithAv> m_data;
};

// A captured picture on its way to the encoder, with its presentation time on a steady clock.
struct TimedPicture {
    std::shared_ptr<const Nv12Picture> picture;
    std::chrono::microseconds timestamp{0};
    std::chrono::microseconds duration{0};
};

}  // namespace ravu::platform
