#pragma once

// Voiced syllables (a 120 Hz buzz with a few formant-like harmonics, swelling at about 4 Hz)
// with pauses between phrases, over a faint noise floor and a little mains hum, as 16-bit PCM.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>

#include "core/support/Bytes.h"

namespace ravu::bench {

inline Bytes speechLikePcm(double seconds, int sampleRate) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 30.0);
    const auto count = static_cast<std::size_t>(seconds * sampleRate);
    Bytes pcm;
    pcm.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        const bool inPhrase = std::fmod(t, 2.5) > 0.4;
        const double envelope = inPhrase ? std::pow(std::sin(std::numbers::pi * 4 * t), 2) : 0.0;
        double voice = 0;
        for (const auto& [harmonic, weight] : {std::pair{1, 1.0}, {3, 0.6}, {6, 0.4}, {12, 0.2}, {20, 0.1}}) {
            voice += weight * std::sin(2 * std::numbers::pi * 120 * harmonic * t);
        }
        const double sample = 4000 * envelope * voice + 200 * std::sin(2 * std::numbers::pi * 50 * t) + noise(random);
        const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(sample)));
        pcm.push_back(static_cast<std::uint8_t>(value & 0xFF));
        pcm.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return pcm;
}

}  // namespace ravu::bench
