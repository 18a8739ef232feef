/*
 * Turns 16-bit PCM into 4-bit codes and back by predicting each sample from the one before and
 * storing only the quantised difference. Both directions drive the same CoderState through
 * apply(), once per code and in stream order, so the decoder retraces the encoder's predictor and
 * step index exactly. The first sample travels uncoded and seeds that state; a changed or skipped
 * code therefore affects the samples after it.
 */
#include "core/audio/RavuADPCMCodec.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/support/LittleEndian.h"

namespace ravu::RavuADPCMCodec {
namespace {

constexpr std::array<int, 89> kStepTable = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Missing initialisers would be filled with zeros, so a dropped entry shows up here as a last
// value of 0.
static_assert(kStepTable[88] == 32767, "the step table has all 89 entries");

// Indexed by the whole code: the sign bit (8) makes no difference, small magnitudes (0-3) shrink
// the step and large ones (4-7) grow it.
constexpr std::array<int, 16> kIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr int kLargestIndex = 88;
constexpr std::size_t kHeaderSize = 4;

// Predictor and step index, advanced identically by encoder and decoder.
struct CoderState {
    int predictor = 0;
    int index = 0;

    // Rebuilds the difference from the code's bits. At index 0 the step is 7, so code 6 gives 0 +
    // 7 + 3 = 10 and moves the index to 6. Both clamps matter: the index must stay inside
    // kStepTable and the predictor must fit 16 bits.
    void apply(int code) {
        const int step = kStepTable[static_cast<std::size_t>(index)];
        int delta = step >> 3;
        if (code & 4) delta += step;
        if (code & 2) delta += step >> 1;
        if (code & 1) delta += step >> 2;
        predictor = std::clamp(code & 8 ? predictor - delta : predictor + delta, -32768, 32767);
        index = std::clamp(index + kIndexTable[static_cast<std::size_t>(code)], 0, kLargestIndex);
    }
};

int encodeSample(CoderState& state, int sample) {
    const int step = kStepTable[static_cast<std::size_t>(state.index)];
    int diff = sample - state.predictor;
    int code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    if (diff >= step) {
        code |= 4;
        diff -= step;
    }
    if (diff >= step >> 1) {
        code |= 2;
        diff -= step >> 1;
    }
    if (diff >= step >> 2) code |= 1;
    // Follow the decoder's approximation, not the true sample, so that quantising errors are
    // corrected by later codes instead of adding up.
    state.apply(code);
    return code;
}

std::int16_t readSample(ByteView bytes, std::size_t offset) {
    return static_cast<std::int16_t>(readLittleEndian<std::uint16_t>(bytes, offset));
}

void appendSample(Bytes& out, int sample) {
    appendLittleEndian(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(sample)));
}

}  // namespace

Bytes encode(ByteView pcm16Data) {
    const std::size_t sampleCount = pcm16Data.size() / 2;
    if (sampleCount == 0) return {};
    Bytes stream;
    stream.reserve(pcm16Data.size() / 4 + kHeaderSize);
    stream.push_back(pcm16Data[0]);
    stream.push_back(pcm16Data[1]);
    stream.push_back(0);
    stream.push_back(static_cast<std::uint8_t>((sampleCount - 1) & 1));

    CoderState state{readSample(pcm16Data, 0), 0};
    // -1 means no code is waiting; real codes are 0 to 15.
    int waitingCode = -1;
    for (std::size_t i = 1; i < sampleCount; ++i) {
        const int code = encodeSample(state, readSample(pcm16Data, 2 * i));
        if (waitingCode < 0) {
            waitingCode = code;
        } else {
            stream.push_back(static_cast<std::uint8_t>((code << 4) | waitingCode));
            waitingCode = -1;
        }
    }
    if (waitingCode >= 0) stream.push_back(static_cast<std::uint8_t>(waitingCode));
    return stream;
}

Bytes decode(ByteView adpcmData) {
    if (adpcmData.size() < kHeaderSize) return {};
    // The index byte comes from the input and may be anything up to 255, past the table's end.
    CoderState state{readSample(adpcmData, 0), std::min<int>(adpcmData[2], kLargestIndex)};
    const std::size_t odd = adpcmData[3] & 1;
    const std::size_t codeBytes = adpcmData.size() - kHeaderSize;
    // A bare header with the odd flag set would otherwise wrap below zero. Seven bytes with the
    // flag set hold 2 * 3 - 1 = 5 codes.
    std::size_t codesLeft = 2 * codeBytes > odd ? 2 * codeBytes - odd : 0;

    Bytes pcm;
    pcm.reserve(2 * codesLeft + 2);
    pcm.push_back(adpcmData[0]);
    pcm.push_back(adpcmData[1]);
    for (std::size_t offset = kHeaderSize; offset < adpcmData.size() && codesLeft > 0; ++offset) {
        for (const int shift : {0, 4}) {
            if (codesLeft == 0) break;
            state.apply((adpcmData[offset] >> shift) & 0x0F);
            appendSample(pcm, state.predictor);
            --codesLeft;
        }
    }
    return pcm;
}

}  // namespace ravu::RavuADPCMCodec
