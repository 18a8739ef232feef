#include "companion/voice/whisper/WhisperModelFile.h"

#include <ggml.h>

#include <array>
#include <cstdint>
#include <fstream>

namespace ravu {
namespace {

constexpr const char* kDamaged = "The Whisper model file is damaged.";
constexpr std::int32_t kLongestToken = 4096;
constexpr std::int32_t kLongestTensorName = 256;

// Reads the file front to back; every read past its end makes `ok` false.
class Reader {
public:
    explicit Reader(const std::filesystem::path& file) : m_in(file, std::ios::binary) {
        m_size = m_in ? static_cast<std::int64_t>(std::filesystem::file_size(file, m_sizeError)) : 0;
    }

    bool ok() const { return m_in.good() && !m_sizeError && m_position <= m_size; }
    bool atEnd() const { return m_position == m_size; }

    std::int32_t next() {
        std::array<unsigned char, 4> bytes{};
        m_in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
        m_position += 4;
        return static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                         static_cast<std::uint32_t>(bytes[3]) << 24);
    }
    std::string text(std::int32_t length) {
        std::string value(static_cast<std::size_t>(length), '\0');
        m_in.read(value.data(), length);
        m_position += length;
        return value;
    }
    void skip(std::int64_t bytes) {
        m_position += bytes;
        if (m_position <= m_size) m_in.seekg(m_position);
    }

private:
    std::ifstream m_in;
    std::error_code m_sizeError;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
};

struct Dimensions {
    std::int32_t vocab, audioContext, audioState, audioHeads, audioLayers, textContext, textState, textHeads,
        textLayers, mels, fileType;
};

bool within(std::int64_t value, std::int64_t lowest, std::int64_t highest) {
    return value >= lowest && value <= highest;
}

bool headsDivide(std::int32_t heads, std::int32_t state) { return heads >= 1 && state % heads == 0; }

// Bounds well beyond every published model, yet far from what overflows the sizes built on them.
bool plausible(const Dimensions& d) {
    return within(d.vocab, 1, 1 << 20) && within(d.audioContext, 1, 1 << 16) && within(d.audioState, 1, 1 << 14) &&
           headsDivide(d.audioHeads, d.audioState) && within(d.audioLayers, 1, 256) &&
           within(d.textContext, 8, 1 << 16) && d.textState == d.audioState && headsDivide(d.textHeads, d.textState) &&
           within(d.textLayers, 1, 256) && within(d.mels, 1, 512) && d.fileType >= 0;
}

// The tensors whisper.cpp builds: 7 for the encoder's ends, 15 per encoder block, 4 for the
// decoder's ends and 24 per decoder block.
std::int64_t tensorCount(const Dimensions& d) { return 7 + 15 * d.audioLayers + 4 + 24 * d.textLayers; }

bool skipFiltersAndVocabulary(Reader& in, const Dimensions& d) {
    const std::int32_t filterMels = in.next();
    const std::int32_t filterBins = in.next();
    if (filterMels != d.mels || !within(filterBins, 1, 1 << 12)) return false;
    in.skip(std::int64_t{filterMels} * filterBins * 4);
    const std::int32_t tokens = in.next();
    if (!in.ok() || !within(tokens, 0, d.vocab)) return false;
    for (std::int32_t i = 0; i < tokens && in.ok(); ++i) {
        const std::int32_t length = in.next();
        if (!within(length, 0, kLongestToken)) return false;
        in.skip(length);
    }
    return in.ok();
}

bool skipTensor(Reader& in) {
    const std::int32_t dimensions = in.next();
    const std::int32_t nameLength = in.next();
    const std::int32_t type = in.next();
    if (!within(dimensions, 1, 4) || !within(nameLength, 1, kLongestTensorName) ||
        !within(type, 0, GGML_TYPE_COUNT - 1)) {
        return false;
    }
    std::int64_t elements = 1;
    for (std::int32_t i = 0; i < dimensions; ++i) {
        const std::int32_t extent = in.next();
        if (!within(extent, 1, 1 << 24)) return false;
        elements *= extent;
        if (elements > (std::int64_t{1} << 34)) return false;
    }
    const auto blockSize = ggml_blck_size(static_cast<ggml_type>(type));
    const auto blockBytes = static_cast<std::int64_t>(ggml_type_size(static_cast<ggml_type>(type)));
    if (blockSize < 1 || blockBytes < 1 || elements % blockSize != 0) return false;
    in.skip(nameLength);
    in.skip(elements / blockSize * blockBytes);
    return in.ok();
}

}  // namespace

std::optional<std::string> whisperModelFileProblem(const std::filesystem::path& file) {
    Reader in(file);
    const std::int32_t magic = in.next();
    if (!in.ok()) return "The Whisper model file is missing or too short.";
    if (static_cast<std::uint32_t>(magic) != 0x67676d6cu) return "The file is not a Whisper model (bad magic).";
    const Dimensions d{in.next(), in.next(), in.next(), in.next(), in.next(), in.next(),
                       in.next(), in.next(), in.next(), in.next(), in.next()};  // left to right
    if (!in.ok() || !plausible(d) || !skipFiltersAndVocabulary(in, d)) return kDamaged;
    for (std::int64_t i = 0; i < tensorCount(d); ++i) {
        if (!skipTensor(in)) return kDamaged;
    }
    if (!in.atEnd()) return kDamaged;
    return std::nullopt;
}

}  // namespace ravu
