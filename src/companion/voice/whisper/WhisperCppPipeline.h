#pragma once

#include <atomic>
#include <cstddef>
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
    int threads = 0;  // 0: the processors this process may use, at most 8
    // Encoding only as much of the 30 s window as the audio fills (see fittedAudioContext).
    // Benchmarks and tests switch it off to compare with the whole window.
    bool fitAudioContext = true;
};

// What ends a recognition early: the owner shutting down, or the caller of one recognition.
struct WhisperAbortFlags {
    const std::atomic<bool>* shutdown = nullptr;
    const std::atomic<bool>* call = nullptr;
};

// whisper.cpp's parameters for one transcription: the fixed decoding options of the dictation
// engine mapped onto whisper.cpp, priming with `promptTokens` (which must outlive the call) and
// ending early once a flag of `abort` (which must outlive the call too) holds.
whisper_full_params whisperDecodingParameters(const WhisperRecognitionSettings& settings,
                                              std::span<const int> promptTokens, const WhisperAbortFlags* abort);

// The encoder frames (20 ms each) for `samples` at 16 kHz: whole frames with a margin of a
// second, or 0 (the model's whole window of `modelAudioContext` frames) when that is no less.
// whisper.cpp moves on by a whole window after each one decoded without timestamps, so a shorter
// context must hold all of the audio.
int fittedAudioContext(std::size_t samples, int modelAudioContext);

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
