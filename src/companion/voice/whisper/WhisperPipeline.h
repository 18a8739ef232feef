#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PlatformResult.h"

namespace ravu {

// One loaded Whisper model with its tokenizer. Not thread-safe: the dictation engine calls it
// only from its worker thread, one call at a time.
class WhisperPipeline {
public:
    virtual ~WhisperPipeline() = default;

    // The model's token identifiers of `text`, in order.
    virtual std::vector<int> encode(std::string_view text) = 0;
    // Identifiers from this one up are special tokens (end of text, task and language markers).
    virtual int firstSpecialTokenId() const = 0;

    // The text of each recognised segment, in order, of mono samples at `sampleRate` (any rate:
    // the pipeline brings them to the model's 16 kHz and lets go of the originals), primed with
    // `promptTokens`. Fails early once `cancel` (when given) holds.
    virtual platform::Result<std::vector<std::string>> transcribe(std::vector<float> samples, int sampleRate,
                                                                  std::span<const int> promptTokens,
                                                                  const std::atomic<bool>* cancel) = 0;
};

// Loads model files into pipelines. Worker thread only, but for abortRecognition.
class WhisperPipelineLoader {
public:
    virtual ~WhisperPipelineLoader() = default;
    // Fails with EINVAL when the file is not a usable model (damaged, cut short, another format):
    // such a file may go. Any other failure (memory, reading) says nothing against the file.
    virtual platform::Result<std::shared_ptr<WhisperPipeline>> load(const std::filesystem::path& modelFile) = 0;

    // From any thread, when the owner shuts down: a recognition in progress in any pipeline of
    // this loader ends early with a failure, and so does every later one.
    virtual void abortRecognition() = 0;
};

}  // namespace ravu
