#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/video/PictureConverter.h"

namespace ravu::platform {
namespace {

std::vector<std::uint8_t> solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = b;
        pixels[i + 1] = g;
        pixels[i + 2] = r;
        pixels[i + 3] = 0;  // X11 leaves the fourth byte undefined
    }
    return pixels;
}

TEST(PictureConverter, GivesBt601VideoRangeAtTheWantedSize) {
    struct Case {
        const char* name;
        std::uint8_t r, g, b;
        int y, cb, cr;
    };
    const Case cases[] = {
        {"black", 0, 0, 0, 16, 128, 128},  {"white", 255, 255, 255, 235, 128, 128}, {"red", 255, 0, 0, 82, 90, 240},
        {"green", 0, 255, 0, 145, 54, 34}, {"blue", 0, 0, 255, 41, 240, 110},
    };
    PictureConverter converter;
    for (const Case& c : cases) {
        const auto source = solid(320, 180, c.r, c.g, c.b);
        for (const auto& [width, height] :
             {std::pair{320, 180}, std::pair{640, 360}, std::pair{160, 90}, std::pair{212, 120}}) {
            Nv12Picture out(width, height);
            ASSERT_TRUE(converter.convert(source.data(), 320, 180, 320 * 4, out)) << c.name;
            EXPECT_NEAR(out.luma()[out.lumaStride() * (height / 2) + width / 2], c.y, 1) << c.name << " " << width;
            const std::uint8_t* chroma = out.chroma() + out.chromaStride() * (height / 4) + (width / 4) * 2;
            EXPECT_NEAR(chroma[0], c.cb, 1) << c.name << " " << width;
            EXPECT_NEAR(chroma[1], c.cr, 1) << c.name << " " << width;
        }
    }
}

TEST(PictureConverter, RefusesPixelsItCannotRead) {
    PictureConverter converter;
    Nv12Picture out(64, 64);
    const auto source = solid(64, 64, 1, 2, 3);
    EXPECT_FALSE(converter.convert(nullptr, 64, 64, 256, out));
    EXPECT_FALSE(converter.convert(source.data(), 0, 64, 256, out));
    EXPECT_FALSE(converter.convert(source.data(), 64, 64, 100, out));  // rows shorter than the width
    EXPECT_TRUE(converter.convert(source.data(), 64, 64, 256, out));
}

}  // namespace
}  // namespace ravu::platform
