#pragma once

#include <QFuture>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/audio/PcmAudio.h"
#include "core/protocol/ControlPayloads.h"

namespace ravu {

// Set to call off a transcription a stream started (see DictationEngine::transcribe).
using TranscriptionCancel = std::shared_ptr<std::atomic<bool>>;

inline TranscriptionCancel newTranscriptionCancel() { return std::make_shared<std::atomic<bool>>(false); }

// A live commit still running for a stream: the final pass waits for `finished`; cancelling it
// (and `cancel`) keeps its text from being typed.
struct VoiceCommitTask {
    QFuture<void> finished;
    TranscriptionCancel cancel;
};

// The stream's thresholds in bytes of its PCM. They are durations: the byte counts below are for
// 16 kHz, and a stream at another rate scales them by its rate / 16,000 (whole samples).
struct VoiceStreamLimits {
    std::size_t bufferCap;            // 12,582,912 bytes, about 393 s: what is appended at most
    std::size_t pauseCommitBytes;     // 64,000 (2 s) of audio, speech and pause together ...
    std::int64_t pauseCommitSilence;  // ... ending in 144,000 (4.5 s) of quiet: a live commit
    std::size_t lengthCommitBytes;    // 1,440,000 (45 s): a live commit of long speech
    std::int64_t previewStep;         // 52,000 (about 1.6 s) new since the last preview
    std::size_t finalFloorBytes;      // 1,600 (50 ms): less is not transcribed at the end

    static VoiceStreamLimits forSampleRate(std::int64_t sampleRate);
};

// The dictation stream of one session. Every stream is an object of its own, shared by the map of
// open streams, its final pass and the transcriptions it started: a transcription acts on its
// stream only, and only while that stream has not ended, so a late result never reaches a newer
// stream of the session.
struct VoiceStreamBuffer {
    VoiceSessionConfig config;
    VoiceStreamLimits limits{};
    PcmBuffer pcm;  // 16-bit PCM not yet committed
    std::int64_t lastPreviewByteCount = 0;
    bool hasSpeech = false;
    std::int64_t silentDurationBytes = 0;
    bool isBusy = false;
    bool isFinishing = false;
    std::optional<VoiceCommitTask> inFlightCommitTask;
    TranscriptionCancel previewCancel;  // of the preview queued or running, if any
    std::string committedText;
    // Replaced, cancelled, discarded, its session gone before its final pass or its final pass
    // done: nothing of it is typed or sent any more, and what it still has running is called off.
    bool ended = false;
    TranscriptionCancel finalCancel = newTranscriptionCancel();

    static VoiceStreamBuffer opened(VoiceSessionConfig config) {
        VoiceStreamBuffer buffer;
        buffer.config = config;
        buffer.limits = VoiceStreamLimits::forSampleRate(config.sampleRate);
        return buffer;
    }
};

}  // namespace ravu
