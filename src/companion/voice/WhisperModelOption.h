#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/support/StringEnum.h"

namespace ravu {

// The Whisper models a user can choose. The raw value is the model identifier clients see in the
// greeting; each option is one ggml model file of whisper.cpp's model repository.
enum class WhisperModelOption { largeV3Turbo, smallEn, baseEn };

template <>
struct EnumNames<WhisperModelOption> {
    static constexpr std::array<std::string_view, 3> names = {"openai_whisper-large-v3_turbo",
                                                              "openai_whisper-small.en", "openai_whisper-base.en"};
};

struct WhisperModelFile {
    std::string_view fileName;   // in the models folder, and on the model hub
    std::int64_t expectedBytes;  // for progress while the server announces no size
};

std::string_view displayName(WhisperModelOption option);
WhisperModelFile modelFile(WhisperModelOption option);

}  // namespace ravu
