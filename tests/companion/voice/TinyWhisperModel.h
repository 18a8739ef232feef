#pragma once

// The project's tiny Whisper model (scripts/make-tiny-whisper-model): real whisper.cpp file
// layout, random weights. Generated once per test program into a temporary folder.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/TemporaryFolder.h"

namespace ravu::testing {

inline const std::filesystem::path& tinyWhisperModel() {
    static const TemporaryFolder folder;
    static const std::filesystem::path model = [] {
        const std::filesystem::path file = folder / "ggml-tiny-random.bin";
        const std::string command =
            "'" RAVU_TEST_FIXTURES "/../../scripts/make-tiny-whisper-model' '" + file.string() + "'";
        if (std::system(command.c_str()) != 0 || !std::filesystem::exists(file)) std::abort();
        return file;
    }();
    return model;
}

}  // namespace ravu::testing
