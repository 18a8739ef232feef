#pragma once

// The voice streams of one session on the GUI thread over a dictation engine, typing through the
// injector's recording backends, their statuses counted. Shared by the voice benchmarks.

#include <QCoreApplication>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "companion/input/InputInjector.h"
#include "companion/voice/streams/VoiceStreams.h"
#include "testing/DictationEngineStandIns.h"
#include "testing/InjectorStandIns.h"
#include "testing/ManualInputClock.h"
#include "testing/platform/events/RecordingEventSink.h"

namespace ravu::bench {

// A channel that goes nowhere: the sender below looks at the messages only.
class NoChannel final : public RavuTransportChannel {
public:
    bool isUSB() const override { return false; }
    std::optional<std::int64_t> usbDeviceID() const override { return std::nullopt; }
    void send(Bytes, SendCompletion) override {}
    void receiveExact(std::size_t, ReceiveCompletion) override {}
    bool hasReceivedBytes() const override { return false; }
    void cancel() override {}
};

// Sleeps between events. (processEvents with a time limit drops WaitForMoreEvents and would spin
// a processor beside the recogniser's threads, counted in the process's CPU time.)
template <typename Done>
void serveUntil(Done done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct VoiceBench {
    using LoaderFactory = std::function<std::unique_ptr<WhisperPipelineLoader>()>;

    // The engine recognises with `loader`'s pipelines, else with the scripted stand-in's. No
    // model is loaded yet: the engine is not ready.
    explicit VoiceBench(LoaderFactory loader = {}) {
        speech.makeWhisperLoader = std::move(loader);
        ControlSettings settings{};
        settings.dictationMode = DictationEngineMode::localWhisper;
        injector.emplace(settings, standIns.backendsWith(events, clock));
        voice.emplace(*injector, speech.engine(), [this](RavuTransportChannel&, const RavuControlMessage& message) {
            const auto* status = std::get_if<msg::VoiceStatus>(&message);
            if (!status) return;
            if (status->payload.state == VoiceStatusUpdate::State::completed) {
                ++completed;
                lastTranscript = status->payload.transcript.value_or("");
            }
            if (status->payload.state == VoiceStatusUpdate::State::listening && status->payload.transcript) ++previews;
        });
        speech.polisher->dictionary.clear();  // no recognition prompt: the same input as whisper_full's
    }

    // `model` becomes the default model's file and is loaded; false when it does not load.
    bool loadModel(const std::filesystem::path& model) {
        std::error_code error;
        std::filesystem::create_symlink(model, speech.models / "ggml-large-v3-turbo.bin", error);
        speech.engine().preloadSelectedModel();
        serveUntil([this] { return speech.engine().loadState().kind != WhisperLoadState::Kind::loading; });
        return speech.engine().loadState().isReady();
    }

    // Opens a stream and hands it the whole utterance as one chunk; the one preview that starts
    // is over when this returns.
    void bufferUtterance(const Uuid& session, const Uuid& voiceID, const Bytes& utterance) {
        voice->open(session, {voiceID, 16000, false}, channel);
        const int before = previews;
        voice->handleIncomingVoiceChunk(utterance, session, channel);
        serveUntil([&] { return previews != before; });
    }
    // voiceEnd, and the wait for its completed status.
    void finishUtterance(const Uuid& session, const Uuid& voiceID) {
        const int before = completed;
        voice->finishVoiceStream(session, voiceID, false, channel);
        serveUntil([&] { return completed != before; });
    }

    ravu::testing::ScriptedDictation speech;
    platform::RecordingEventSink events;
    ravu::testing::ManualInputClock clock;
    ravu::testing::InjectorStandIns standIns;
    std::optional<InputInjector> injector;
    std::shared_ptr<RavuTransportChannel> channel = std::make_shared<NoChannel>();
    std::optional<VoiceStreams> voice;
    int completed = 0;
    int previews = 0;
    std::string lastTranscript;
};

}  // namespace ravu::bench
