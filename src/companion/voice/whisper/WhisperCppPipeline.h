#pragma once

#include <atomic>
#include <memory>
#include <span>

#include "companion/voice/whisper/WhisperPipeline.h"

struct whisper_full_params;

namespace ravu {

// How recognition runs; the decoding choices themselves are fixed (see whisperDecodingParameters).
struct WhisperRecognitionSettings {
    // Retrying a window at higher temperatures when its decoding looks poor. Only tests of
    // random-weight models switch it off: such a model decodes every window badly.
    bool temperatureFallback = true;
    int threads = 0;  // 0: the machine's cores, at most 8
};

// whisper.cpp's parameters for one transcription: the fixed decoding options of the dictation
// engine mapped onto whisper.cpp, priming with `promptTokens` (which must outlive the call) and
// ending early once `abort` holds.
whisper_full_params whisperDecodingParameters(const WhisperRecognitionSettings& settings,
                                              std::span<const int> promptTokens, const std::atomic<bool>* abort);

// Loads ggml Whisper model files with whisper.cpp on the CPU: one context per loaded model.
class WhisperCppLoader final : public WhisperPipelineLoader {
public:
    explicit WhisperCppLoader(WhisperRecognitionSettings settings = {});

    platform::Result<std::shared_ptr<WhisperPipeline>> load(const std::filesystem::path& modelFile) override;
    void abortRecognition() override { m_abort->store(true); }

private:
    WhisperRecognitionSettings m_settings;
    std::shared_ptr<std::atomic<bool>> m_abort = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace ravu
