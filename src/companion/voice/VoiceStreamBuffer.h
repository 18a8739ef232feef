#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/protocol/ControlPayloads.h"
#include "core/support/Bytes.h"

namespace ravu {

// A transcription of finished speech that is still running for a stream; cancelling it keeps
// its text from being typed.
struct VoiceCommitTask {
    std::function<void()> cancel;
};

// The open dictation stream of one session.
struct VoiceStreamBuffer {
    VoiceSessionConfig config;
    Bytes pcm;  // 16-bit PCM received so far
    std::int64_t lastPreviewByteCount = 0;
    bool hasSpeech = false;
    std::int64_t silentDurationBytes = 0;
    bool isBusy = false;
    bool isFinishing = false;
    std::optional<VoiceCommitTask> inFlightCommitTask;
    std::string committedText;

    static VoiceStreamBuffer opened(VoiceSessionConfig config) {
        VoiceStreamBuffer buffer;
        buffer.config = config;
        return buffer;
    }
};

}  // namespace ravu
