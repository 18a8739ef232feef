/*
 * Ties a model option to its picker label, its file name and size, and its identifier.
 * WhisperModelStore builds both the local path and the download address from modelFile, so a
 * changed name moves both.
 */
#include "companion/voice/whisper/WhisperModelOption.h"

namespace ravu {

std::optional<WhisperModelOption> modelWithIdentifier(std::string_view identifier) {
    for (const WhisperModelOption option : allCases<WhisperModelOption>()) {
        // The match is exact, case included; "openai_whisper-base" finds nothing.
        if (modelIdentifier(option) == identifier) return option;
    }
    return std::nullopt;
}

std::string_view displayName(WhisperModelOption option) {
    switch (option) {
        case WhisperModelOption::largeV3Turbo:
            return "Whisper Large v3 Turbo (~1.6 GB · Highest Accuracy)";
        case WhisperModelOption::smallEn:
            return "Whisper Small EN (~480 MB · Balanced)";
        case WhisperModelOption::baseEn:
            return "Whisper Base EN (~140 MB · Fastest)";
    }
    return {};
}

WhisperModelFile modelFile(WhisperModelOption option) {
    switch (option) {
        case WhisperModelOption::largeV3Turbo:
            return {"ggml-large-v3-turbo.bin", 1'624'555'275};
        case WhisperModelOption::smallEn:
            return {"ggml-small.en.bin", 487'614'201};
        case WhisperModelOption::baseEn:
            return {"ggml-base.en.bin", 147'964'211};
    }
    // Reached only with a value outside the enumeration: an empty name and zero bytes.
    return {};
}

}  // namespace ravu
