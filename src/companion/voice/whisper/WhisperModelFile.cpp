#include "companion/voice/whisper/WhisperModelFile.h"

#include <ggml.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>

namespace ravu {
namespace {

constexpr const char* kDamaged = "The Whisper model file is damaged.";
constexpr std::int32_t kLongestToken = 4096;
constexpr std::int32_t kLongestTensorName = 256;
constexpr std::int32_t kQuantisationVersionFactor = GGML_QNT_VERSION_FACTOR;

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

// The weight type a file type stands for. ggml ends the process for a file type it does not
// know, so only those it maps are handed to it.
std::optional<ggml_type> weightType(std::int32_t fileType) {
    constexpr std::array known = {
        GGML_FTYPE_ALL_F32,        GGML_FTYPE_MOSTLY_F16,    GGML_FTYPE_MOSTLY_Q4_0,    GGML_FTYPE_MOSTLY_Q4_1,
        GGML_FTYPE_MOSTLY_Q8_0,    GGML_FTYPE_MOSTLY_Q5_0,   GGML_FTYPE_MOSTLY_Q5_1,    GGML_FTYPE_MOSTLY_Q2_K,
        GGML_FTYPE_MOSTLY_Q3_K,    GGML_FTYPE_MOSTLY_Q4_K,   GGML_FTYPE_MOSTLY_Q5_K,    GGML_FTYPE_MOSTLY_Q6_K,
        GGML_FTYPE_MOSTLY_IQ2_XXS, GGML_FTYPE_MOSTLY_IQ2_XS, GGML_FTYPE_MOSTLY_IQ3_XXS, GGML_FTYPE_MOSTLY_IQ1_S,
        GGML_FTYPE_MOSTLY_IQ4_NL,  GGML_FTYPE_MOSTLY_IQ3_S,  GGML_FTYPE_MOSTLY_IQ2_S,   GGML_FTYPE_MOSTLY_IQ4_XS,
        GGML_FTYPE_MOSTLY_IQ1_M,   GGML_FTYPE_MOSTLY_BF16,   GGML_FTYPE_MOSTLY_MXFP4,   GGML_FTYPE_MOSTLY_NVFP4,
        GGML_FTYPE_MOSTLY_Q1_0,
    };
    // Compared as a number: a value the enumeration does not hold may not be cast to it.
    const std::int32_t code = fileType % kQuantisationVersionFactor;
    const auto found = std::find_if(known.begin(), known.end(),
                                    [code](ggml_ftype type) { return static_cast<std::int32_t>(type) == code; });
    if (found == known.end()) return std::nullopt;
    return ggml_ftype_to_ggml_type(*found);
}

// A tensor as whisper.cpp's loader creates it: its type and extents, innermost first.
struct TensorShape {
    ggml_type type;
    std::array<std::int64_t, 4> extents;
};

using TensorTable = std::map<std::string, TensorShape>;

// The attention and feed-forward tensors of one block; `cross` adds the decoder's attention over
// the audio.
void addBlock(TensorTable& table, const std::string& prefix, std::int64_t s, ggml_type w, bool cross) {
    const auto vector = [](std::int64_t n) { return TensorShape{GGML_TYPE_F32, {n, 1, 1, 1}}; };
    const auto matrix = [w](std::int64_t inner, std::int64_t outer) { return TensorShape{w, {inner, outer, 1, 1}}; };
    const auto attention = [&](const std::string& attn, const std::string& norm) {
        table[attn + ".query.weight"] = matrix(s, s);
        table[attn + ".query.bias"] = vector(s);
        table[attn + ".key.weight"] = matrix(s, s);
        table[attn + ".value.weight"] = matrix(s, s);
        table[attn + ".value.bias"] = vector(s);
        table[attn + ".out.weight"] = matrix(s, s);
        table[attn + ".out.bias"] = vector(s);
        table[norm + ".weight"] = vector(s);
        table[norm + ".bias"] = vector(s);
    };
    attention(prefix + ".attn", prefix + ".attn_ln");
    if (cross) attention(prefix + ".cross_attn", prefix + ".cross_attn_ln");
    table[prefix + ".mlp.0.weight"] = matrix(s, 4 * s);
    table[prefix + ".mlp.0.bias"] = vector(4 * s);
    table[prefix + ".mlp.2.weight"] = matrix(4 * s, s);
    table[prefix + ".mlp.2.bias"] = vector(s);
    table[prefix + ".mlp_ln.weight"] = vector(s);
    table[prefix + ".mlp_ln.bias"] = vector(s);
}

// Every tensor the loader expects for these dimensions, by name.
TensorTable expectedTensors(const Dimensions& d, ggml_type w) {
    const ggml_type convolution = w == GGML_TYPE_F32 ? GGML_TYPE_F32 : GGML_TYPE_F16;
    const std::int64_t s = d.audioState;
    TensorTable table;
    table["encoder.positional_embedding"] = {GGML_TYPE_F32, {s, d.audioContext, 1, 1}};
    table["encoder.conv1.weight"] = {convolution, {3, d.mels, s, 1}};
    table["encoder.conv1.bias"] = {GGML_TYPE_F32, {1, s, 1, 1}};
    table["encoder.conv2.weight"] = {convolution, {3, s, s, 1}};
    table["encoder.conv2.bias"] = {GGML_TYPE_F32, {1, s, 1, 1}};
    table["encoder.ln_post.weight"] = {GGML_TYPE_F32, {s, 1, 1, 1}};
    table["encoder.ln_post.bias"] = {GGML_TYPE_F32, {s, 1, 1, 1}};
    for (std::int32_t i = 0; i < d.audioLayers; ++i)
        addBlock(table, "encoder.blocks." + std::to_string(i), s, w, false);
    table["decoder.positional_embedding"] = {GGML_TYPE_F32, {s, d.textContext, 1, 1}};
    table["decoder.token_embedding.weight"] = {w, {s, d.vocab, 1, 1}};
    table["decoder.ln.weight"] = {GGML_TYPE_F32, {s, 1, 1, 1}};
    table["decoder.ln.bias"] = {GGML_TYPE_F32, {s, 1, 1, 1}};
    for (std::int32_t i = 0; i < d.textLayers; ++i) addBlock(table, "decoder.blocks." + std::to_string(i), s, w, true);
    return table;
}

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

// One tensor record: it must be one the loader still expects, of its type and shape, with all
// its bytes. A tensor found is taken off the table.
bool readTensor(Reader& in, TensorTable& expected) {
    const std::int32_t dimensions = in.next();
    const std::int32_t nameLength = in.next();
    const std::int32_t type = in.next();
    if (!within(dimensions, 1, 4) || !within(nameLength, 1, kLongestTensorName) || !in.ok()) return false;
    std::array<std::int64_t, 4> extents{1, 1, 1, 1};
    for (std::int32_t i = 0; i < dimensions; ++i) extents[static_cast<std::size_t>(i)] = in.next();
    const auto entry = expected.find(in.text(nameLength));
    // The type compared as a number: a value the enumeration does not hold may not be cast to it.
    if (!in.ok() || entry == expected.end() || static_cast<std::int32_t>(entry->second.type) != type ||
        entry->second.extents != extents) {
        return false;
    }
    const TensorShape found = entry->second;
    expected.erase(entry);
    const auto [inner, rows, layers, groups] = found.extents;
    if (inner % ggml_blck_size(found.type) != 0) return false;
    in.skip(static_cast<std::int64_t>(ggml_row_size(found.type, inner)) * rows * layers * groups);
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
    const auto weights = weightType(d.fileType);
    if (!weights) return kDamaged;
    TensorTable expected = expectedTensors(d, *weights);
    while (!expected.empty()) {
        if (!readTensor(in, expected)) return kDamaged;
    }
    if (!in.atEnd()) return kDamaged;
    return std::nullopt;
}

}  // namespace ravu
