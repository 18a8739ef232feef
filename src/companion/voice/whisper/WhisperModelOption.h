#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/support/StringEnum.h"

namespace ravu {

// The Whisper models a user can choose, in picker order. Each is one ggml model file of
// whisper.cpp's model repository.
enum class WhisperModelOption { largeV3Turbo, smallEn, baseEn };

template <>
struct EnumNames<WhisperModelOption> {
    static constexpr std::array<std::string_view, 3> names = {"largeV3Turbo", "smallEn", "baseEn"};
};

// The model's identifier, as clients are told it.
constexpr std::string_view modelIdentifier(WhisperModelOption model) {
    switch (model) {
        case WhisperModelOption::largeV3Turbo:
            return "openai_whisper-large-v3_turbo";
        case WhisperModelOption::smallEn:
            return "openai_whisper-small.en";
        case WhisperModelOption::baseEn:
            return "openai_whisper-base.en";
    }
    return {};
}

// The option with that identifier; none for any other text.
std::optional<WhisperModelOption> modelWithIdentifier(std::string_view identifier);

struct WhisperModelFile {
    std::string_view fileName;   // in the models folder, and on the model hub
    std::int64_t expectedBytes;  // the file's size, for progress while the server announces none
};

std::string_view displayName(WhisperModelOption option);
WhisperModelFile modelFile(WhisperModelOption option);

}  // namespace ravu
