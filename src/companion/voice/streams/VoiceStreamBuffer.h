#pragma once

#include <QFuture>
#include <cstdint>
#include <optional>
#include <string>

#include "core/protocol/ControlPayloads.h"
#include "core/support/Bytes.h"

namespace ravu {

// A live commit still running for a stream: the final pass waits for `finished`; cancelling it
// keeps its text from being typed.
struct VoiceCommitTask {
    QFuture<void> finished;
};

// The dictation stream of one session. Every stream is an object of its own, shared by the map of
// open streams, its final pass and the transcriptions it started: a transcription acts on its
// stream only, and only while that stream has not ended, so a late result never reaches a newer
// stream of the session.
struct VoiceStreamBuffer {
    VoiceSessionConfig config;
    Bytes pcm;  // 16-bit PCM not yet committed
    std::int64_t lastPreviewByteCount = 0;
    bool hasSpeech = false;
    std::int64_t silentDurationBytes = 0;
    bool isBusy = false;
    bool isFinishing = false;
    std::optional<VoiceCommitTask> inFlightCommitTask;
    std::string committedText;
    // Replaced, cancelled, discarded, its session gone or its final pass done: nothing of it is
    // typed or sent any more.
    bool ended = false;

    static VoiceStreamBuffer opened(VoiceSessionConfig config) {
        VoiceStreamBuffer buffer;
        buffer.config = config;
        return buffer;
    }
};

}  // namespace ravu
