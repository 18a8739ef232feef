/*
 * Checks drawCursor on a small image of one grey, reading only the blue byte of a pixel. The first
 * test puts a 2x2 cursor inside the image, over two corners and wholly outside, then compares both
 * the pixels it should reach and the number of pixels that changed. The second passes cursors
 * whose size and pixel count disagree and expects the image to stay as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/capture/CursorOverlay.h"

namespace ravu::platform {
namespace {

constexpr int kSide = 8;

// An 8x8 BGRX image of one grey.
std::vector<std::uint8_t> greyImage() { return std::vector<std::uint8_t>(kSide * kSide * 4, 100); }

int blue(const std::vector<std::uint8_t>& image, int x, int y) { return image[(y * kSide + x) * 4]; }

TEST(CursorOverlay, BlendsPremultipliedPixelsAndClipsAtEveryEdge) {
    // A 2x2 cursor: opaque blue, transparent, half-transparent white, opaque black.
    const std::vector<std::uint32_t> cursor = {0xFF0000FF, 0x00000000, 0x80808080, 0xFF000000};
    struct Case {
        int x, y;
        std::vector<std::pair<int, int>> onImage;  // where the cursor's four pixels land, or -1
    };
    const Case cases[] = {
        {3, 3, {{3, 3}, {4, 3}, {3, 4}, {4, 4}}},
        {-1, -1, {{-1, -1}, {-1, -1}, {-1, -1}, {0, 0}}},
        {7, 7, {{7, 7}, {-1, -1}, {-1, -1}, {-1, -1}}},
        {-5, 20, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}},
    };
    // Premultiplied blending adds the cursor's blue to the grey scaled by what alpha leaves: the
    // half-transparent pixel gives 128 + 100 * 127 / 255, where the second term is about 49.8 and
    // rounds to 50.
    const int expectedBlue[] = {255, 100, 128 + 50, 0};
    for (const Case& c : cases) {
        auto image = greyImage();
        drawCursor(image.data(), kSide, kSide, kSide * 4, {c.x, c.y, 2, 2, cursor});
        int touched = 0;
        for (int i = 0; i < 4; ++i) {
            const auto [x, y] = c.onImage[i];
            if (x < 0) continue;
            EXPECT_EQ(blue(image, x, y), expectedBlue[i]) << "cursor at " << c.x << "," << c.y << " pixel " << i;
            // The transparent pixel leaves 100 behind, so the scan below cannot see it: the cursor
            // at (3, 3) touches four places but counts three.
            if (expectedBlue[i] != 100) ++touched;
        }
        int changed = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) changed += blue(image, x, y) != 100;
        }
        EXPECT_EQ(changed, touched) << "cursor at " << c.x << "," << c.y;
    }
}

TEST(CursorOverlay, IgnoresACursorWithTooFewPixels) {
    auto image = greyImage();
    const std::vector<std::uint32_t> tooFew = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    drawCursor(image.data(), kSide, kSide, kSide * 4, {0, 0, 2, 2, tooFew});
    // A negative width makes the product of the sides -4, which a plain signed comparison with
    // three pixels would let through.
    drawCursor(image.data(), kSide, kSide, kSide * 4, {0, 0, -2, 2, tooFew});
    EXPECT_EQ(image, greyImage());
}

}  // namespace
}  // namespace ravu::platform
