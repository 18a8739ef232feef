#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/support/Bytes.h"
#include "core/support/LittleEndian.h"

namespace ravu::fuzz {

// 16-bit PCM of `millis` of silence, then a 220 Hz tone, then silence again: speech enough for the
// conditioning to find, short enough for a fuzz input.
inline Bytes toneBetweenSilences(int sampleRate, int millis) {
    Bytes pcm;
    const int count = sampleRate * millis / 1000;
    for (int i = 0; i < 3 * count; ++i) {
        const bool speaking = i >= count && i < 2 * count;
        const double level = speaking ? 0.3 * std::sin(2 * std::numbers::pi * 220 * i / sampleRate) : 0.0;
        appendLittleEndian<std::uint16_t>(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(level * 32767)));
    }
    return pcm;
}

}  // namespace ravu::fuzz
