// A Whisper model file as a download, a disk or another program may leave it, through the check
// that stands before whisper.cpp, which trusts what it reads. The check ends for every file with
// a reason or none; a file it accepts holds exactly its layout, so one byte more or less is
// refused.

#include <unistd.h>

#include <filesystem>
#include <fstream>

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

// The smallest whole model: one of everything, every tensor a single 32-bit float.
std::string smallestModel() {
    std::string model(kWhisperModelMagic);
    for (const std::int32_t dimension : {1, 1, 1, 1, 1, 8, 1, 1, 1, 1, 0}) put(model, dimension);
    for (const std::int32_t filters : {1, 1, 0}) put(model, filters);  // one mel, one bin, its value
    put(model, 0);                                                     // no tokens
    for (int tensor = 0; tensor < 7 + 15 + 4 + 24; ++tensor) {
        for (const std::int32_t field : {1, 1, 0, 1}) put(model, field);  // 1 dimension, name of 1, f32, 1 element
        model += 't';
        put(model, 0);
    }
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
