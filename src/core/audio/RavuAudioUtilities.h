#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/Bytes.h"

namespace ravu::RavuAudioUtilities {

// Audio conditioning before recognition. Stateless; callable from any thread.
//
// Sample rates come from a client's voice-session settings unchecked, so every function here
// checks its rate against this range before using it (see each function for what an unusable
// rate gives). 384 kHz is the highest rate any capture hardware offers.
inline constexpr int kMinSampleRate = 1;
inline constexpr int kMaxSampleRate = 384'000;

constexpr bool isUsableSampleRate(std::int64_t sampleRate) {
    return sampleRate >= kMinSampleRate && sampleRate <= kMaxSampleRate;
}

// 16-bit signed little-endian mono PCM to floats (s / 32768); a trailing odd byte is ignored.
std::vector<float> pcm16ToFloatSamples(ByteView pcm16);

// First-order RC high-pass at 80 Hz. Fewer than 2 samples or an unusable rate: the input as is.
std::vector<float> highPassFilter80Hz(std::span<const float> samples, int sampleRate);

// Cuts the silence around the speech (20 ms frames, threshold from the 20th-percentile level),
// keeps `padMillis` around it, normalises it and surrounds it with 120 ms of zeros before and
// 350 ms after. Empty when no speech span of at least 80 ms is found or the rate is unusable.
std::vector<float> trimSilence(std::span<const float> samples, int sampleRate, float rmsThreshold, int padMillis);

// Brings the 75th-percentile frame level to 0.16 (gain 0.5 to 14) with a soft clip above 0.82.
// Quiet input (level below 0.002), a gain within 0.08 of 1 or an unusable rate: the input as is.
std::vector<float> normalizeSpeech(std::span<const float> samples, int sampleRate);

// A 44-byte mono 16-bit PCM WAV header followed by the PCM bytes. Nothing when the rate is
// unusable or the data does not fit the header's 32-bit size fields.
std::optional<Bytes> wrapPCM16AsWAV(ByteView pcm16, std::uint32_t sampleRate);

// Transcript clean-up, applied to every speech engine's raw text: drops annotations of
// non-speech sounds, collapses white space, and empties a transcript that is only a stock phrase
// speech models write for silence. Invalid UTF-8 is first repaired to U+FFFD.
std::string cleanTranscript(std::string_view text);

// Rule-based polish: fillers, false starts, spoken layout commands, spoken addresses, spacing
// around punctuation, spoken lists, product names and capitals. Invalid UTF-8 is first repaired
// to U+FFFD. Empty for a text that is empty or white space only.
std::string smartPolishDeterministic(std::string_view text);

}  // namespace ravu::RavuAudioUtilities
