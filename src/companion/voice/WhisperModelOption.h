#pragma once

#include <array>
#include <string_view>

#include "core/support/StringEnum.h"

namespace ravu {

// The Whisper models a user can choose, in picker order.
enum class WhisperModelOption { largeV3Turbo, smallEn, baseEn };

template <>
struct EnumNames<WhisperModelOption> {
    static constexpr std::array<std::string_view, 3> names = {"largeV3Turbo", "smallEn", "baseEn"};
};

// The model's identifier, as clients are told it and as its files are named.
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

}  // namespace ravu
