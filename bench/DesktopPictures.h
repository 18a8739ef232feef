#pragma once

// Desktop-like 1920x1080 BGRX pictures for the screen benchmarks: a soft background, text-like
// rows in two windows, and a window that moves from one picture to the next.

#include <cstdint>
#include <random>
#include <vector>

namespace ravu::bench {

constexpr int kDesktopWidth = 1920;
constexpr int kDesktopHeight = 1080;
constexpr int kDesktopStride = kDesktopWidth * 4;

inline std::uint8_t* pixelAt(std::vector<std::uint8_t>& picture, int x, int y) {
    return &picture[static_cast<std::size_t>(y) * kDesktopStride + static_cast<std::size_t>(x) * 4];
}

inline std::vector<std::uint8_t> desktopBackground() {
    std::mt19937 random(3);
    std::vector<std::uint8_t> background(static_cast<std::size_t>(kDesktopStride) * kDesktopHeight);
    for (int y = 0; y < kDesktopHeight; ++y) {
        for (int x = 0; x < kDesktopWidth; ++x) {
            std::uint8_t* pixel = pixelAt(background, x, y);
            pixel[0] = static_cast<std::uint8_t>(120 + y / 12);
            pixel[1] = static_cast<std::uint8_t>(80 + x / 20);
            pixel[2] = 60;
            const bool inWindow = (x > 100 && x < 900 && y > 80 && y < 1000) || (x > 1000 && x < 1800 && y > 150);
            if (inWindow) {
                const bool ink = (y % 18) < 11 && (random() % 3 == 0);
                pixel[0] = pixel[1] = pixel[2] = ink ? 30 : 245;
            }
        }
    }
    return background;
}

// The moving window's own picture at (x, y) of a 600x400 window.
inline void movingWindowPixel(std::uint8_t* pixel, int x, int y) {
    pixel[0] = static_cast<std::uint8_t>(x * 3);
    pixel[1] = static_cast<std::uint8_t>(y * 2);
    pixel[2] = 200;
}

// `count` pictures: the background with the moving window a little further on in each.
inline std::vector<std::vector<std::uint8_t>> desktopPictures(int count) {
    const auto background = desktopBackground();
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int i = 0; i < count; ++i) {
        auto picture = background;
        const int left = 200 + i * 20;
        const int top = 300 + i * 6;
        for (int y = 0; y < 400; ++y) {
            for (int x = 0; x < 600; ++x) movingWindowPixel(pixelAt(picture, left + x, top + y), left + x, top + y);
        }
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

}  // namespace ravu::bench
