// A Whisper model file as a download, a disk or another program may leave it, through the check
// that stands before whisper.cpp, which trusts what it reads. The check ends for every file with
// a reason or none; a file it accepts holds exactly its layout, so one byte more or less is
// refused.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "FuzzTarget.h"
#include "companion/voice/whisper/WhisperModelFile.h"

namespace ravu::fuzz {
namespace {

const std::filesystem::path& modelFile() {
    static const std::filesystem::path made = scratchFolder("whisper") / "ggml-model.bin";
    return made;
}

bool accepted(std::string_view bytes) {
    std::ofstream(modelFile(), std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
    return !whisperModelFileProblem(modelFile());
}

void put(std::string& out, std::int32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((static_cast<std::uint32_t>(value) >> shift) & 0xFF);
}

// The smallest whole model: one of everything, one wide and one layer deep, each tensor of
// 32-bit floats under the name and in the shape the loader expects.
std::string smallestModel() {
    std::string model(kWhisperModelMagic);
    for (const std::int32_t dimension : {1, 1, 1, 1, 1, 8, 1, 1, 1, 1, 0}) put(model, dimension);
    for (const std::int32_t filters : {1, 1, 0}) put(model, filters);  // one mel, one bin, its value
    put(model, 0);                                                     // no tokens
    const auto tensor = [&](const std::string& name, std::initializer_list<std::int32_t> shape) {
        for (const std::size_t field : {shape.size(), name.size(), std::size_t{0}}) put(model, std::int32_t(field));
        std::int32_t elements = 1;
        for (const std::int32_t extent : shape) {
            put(model, extent);
            elements *= extent;
        }
        model += name;
        model.append(4 * static_cast<std::size_t>(elements), '\0');
    };
    const auto block = [&](const std::string& prefix, bool cross) {
        for (const std::string attention : {std::string(".attn"), std::string(cross ? ".cross_attn" : "")}) {
            if (attention.empty()) continue;
            for (const char* part : {".query.weight", ".key.weight", ".value.weight", ".out.weight"})
                tensor(prefix + attention + part, {1, 1});
            for (const char* part : {".query.bias", ".value.bias", ".out.bias", "_ln.weight", "_ln.bias"})
                tensor(prefix + attention + part, {1});
        }
        tensor(prefix + ".mlp.0.weight", {1, 4});
        tensor(prefix + ".mlp.0.bias", {4});
        tensor(prefix + ".mlp.2.weight", {4, 1});
        for (const char* part : {".mlp.2.bias", ".mlp_ln.weight", ".mlp_ln.bias"}) tensor(prefix + part, {1});
    };
    tensor("encoder.positional_embedding", {1, 1});
    for (const char* conv : {"encoder.conv1", "encoder.conv2"}) {
        tensor(std::string(conv) + ".weight", {3, 1, 1});
        tensor(std::string(conv) + ".bias", {1, 1});
    }
    tensor("encoder.ln_post.weight", {1});
    tensor("encoder.ln_post.bias", {1});
    block("encoder.blocks.0", false);
    tensor("decoder.positional_embedding", {1, 8});
    tensor("decoder.token_embedding.weight", {1, 1});
    tensor("decoder.ln.weight", {1});
    tensor("decoder.ln.bias", {1});
    block("decoder.blocks.0", true);
    return model;
}

}  // namespace

std::vector<std::string> fuzzSeeds() {
    const std::string whole = smallestModel();
    return {whole, whole.substr(0, 60), std::string(kWhisperModelMagic) + std::string(40, '\xff')};
}

}  // namespace ravu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravu::fuzz;
    const auto bytes = textOf(data, size);
    if (!accepted(bytes)) return 0;
    ravu::fuzz::require(bytes.starts_with(ravu::kWhisperModelMagic), "an accepted model starts with the magic");
    ravu::fuzz::require(!accepted(std::string(bytes) + '\0'), "a byte more is refused");
    ravu::fuzz::require(!accepted(bytes.substr(0, bytes.size() - 1)), "a byte less is refused");
    return 0;
}
