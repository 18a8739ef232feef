#pragma once

// The project's tiny Whisper models (scripts/make-tiny-whisper-model): real whisper.cpp file
// layout, random weights. Generated once per test program into a temporary folder.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/TemporaryFolder.h"

namespace ravu::testing {

inline std::filesystem::path generatedTinyWhisperModel(const std::string& fileName, const std::string& options) {
    static const TemporaryFolder folder;
    const std::filesystem::path file = folder / fileName;
    const std::string command =
        "'" RAVU_TEST_FIXTURES "/../../scripts/make-tiny-whisper-model' '" + file.string() + "' " + options;
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(file)) std::abort();
    return file;
}

// Noise: it decodes whatever its random weights make of the audio.
inline const std::filesystem::path& tinyWhisperModel() {
    static const std::filesystem::path model = generatedTinyWhisperModel("ggml-tiny-random.bin", "");
    return model;
}

// Says " hello world" whatever it hears, with near certainty.
inline const std::filesystem::path& tinyWhisperModelSayingHelloWorld() {
    static const std::filesystem::path model =
        generatedTinyWhisperModel("ggml-tiny-hello-world.bin", "--says hello world");
    return model;
}

}  // namespace ravu::testing
