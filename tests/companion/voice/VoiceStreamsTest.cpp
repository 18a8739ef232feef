// Voice streams end to end through the voice dispatch: each session's messages handed to it as
// the server hands them, its statuses back to the session's client over a real loopback
// connection, typing through the recording injector. The engine is the real one over the
// scripted Whisper stand-in, whose recognitions the tests hold and release one by one.

#include <gtest/gtest.h>

#include <QString>

#include "companion/input/InputInjector.h"
#include "companion/voice/EngineFixture.h"
#include "companion/voice/streams/VoiceDispatch.h"
#include "testing/InjectorStandIns.h"
#include "testing/ManualInputClock.h"
#include "testing/companion/network/ChannelTestSupport.h"
#include "testing/companion/server/TestClient.h"
#include "testing/platform/events/RecordingEventSink.h"

namespace ravu::testing {
namespace {

using State = VoiceStatusUpdate::State;
constexpr std::uint16_t kReturnKey = 36;
constexpr std::uint16_t kDeleteKey = 51;

// One session of the dispatch as its client sees it: what the client sends is handed to the
// dispatch as that session's, and what the dispatch sends the session reaches the client sealed.
class VoiceClient {
public:
    VoiceClient(VoiceDispatch& voice, ByteView secret) : m_voice(voice) {
        const auto pair = test::loopbackTcpPair();
        m_channel = test::tcpChannelOver(pair.channelSide);
        m_peer = std::make_unique<TestClient>(pair.peer, secret);
    }

    // Whether the dispatch took the message as a voice case.
    bool send(const RavuControlMessage& message) { return m_voice.handle(message, m_sessionID, m_channel); }
    template <class Case>
    std::optional<Case> nextOf(std::chrono::milliseconds timeout = 5000ms) {
        return m_peer->nextOf<Case>(timeout);
    }
    bool staysQuiet(std::chrono::milliseconds duration = 200ms) { return m_peer->staysQuiet(duration); }
    // The client went away: its session ends, as the server ends it.
    void close() {
        m_voice.endSession(m_sessionID);
        m_peer->close();
    }

private:
    VoiceDispatch& m_voice;
    const Uuid m_sessionID = Uuid::random();
    std::shared_ptr<RavuTransportChannel> m_channel;
    std::unique_ptr<TestClient> m_peer;
};

// The voice dispatch over the injector's recording backends on a manual clock.
struct VoiceFixture {
    VoiceClient& connect() { return *clients.emplace_back(std::make_unique<VoiceClient>(voice, secret)); }
    std::vector<platform::KeyStroke> keyStrokes() const { return events.eventsOf<platform::KeyStroke>(); }

    platform::RecordingEventSink events;
    ManualInputClock clock;
    InjectorStandIns standIns;
    ScriptedDictation speech;  // no model, and a hub that has none, until a test places one
    DictationEngine& dictation = speech.engine();
    InputInjector injector{ControlSettings{}, standIns.backendsWith(events, clock)};
    const Bytes secret = RavuCipher::generateSecret();
    const RavuCipher cipher{secret};
    VoiceDispatch voice{injector, dictation, [this](RavuTransportChannel& channel, const RavuControlMessage& message) {
                            channel.send(RavuFrameCodec::encode(message, cipher));
                        }};
    std::vector<std::unique_ptr<VoiceClient>> clients;
};

class VoiceStreamSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(writeFileAtomically(f.speech.models / "ggml-large-v3-turbo.bin", "model"));
        configure(false);
        f.dictation.preloadSelectedModel();
        ASSERT_TRUE(spinUntil([&] { return f.dictation.loadState().isReady(); }));
        client = &f.connect();
        f.speech.whisper->holdRecognitions();
    }

    void configure(bool live, bool smartPolish = false) {
        ControlSettings settings = f.injector.settings();
        settings.dictationMode = DictationEngineMode::localWhisper;
        settings.streamDictationLive = live;
        settings.smartPolishTranscripts = smartPolish;
        f.injector.setSettings(settings);
    }

    void start(const Uuid& voice, std::int64_t rate = 16000, bool autoReturn = false, VoiceClient* on = nullptr) {
        (on ? on : client)->send(msg::VoiceStart{{voice, rate, autoReturn}});
    }
    // Audio in chunks of `chunkSeconds`: a tone (speech) or digital silence.
    void audio(double seconds, bool speech, VoiceClient* on = nullptr, double chunkSeconds = 0.02) {
        const Bytes chunk = speech ? tonePcm(chunkSeconds) : silencePcm(static_cast<std::size_t>(chunkSeconds * 32000));
        for (int i = 0; i < static_cast<int>(seconds / chunkSeconds + 0.5); ++i) {
            (on ? on : client)->send(msg::VoiceAudioChunk{chunk});
        }
    }
    VoiceStatusUpdate status(VoiceClient* on = nullptr) {
        const auto message = (on ? on : client)->nextOf<msg::VoiceStatus>();
        EXPECT_TRUE(message) << "no voice status";
        return message ? message->payload : VoiceStatusUpdate{};
    }
    // Waits until `count` recognitions have begun on the engine's worker.
    void recognitionsBegun(std::size_t count) {
        ASSERT_TRUE(spinUntil([&] {
            std::lock_guard lock(f.speech.whisper->mutex);
            return f.speech.whisper->calls.size() >= count;
        }));
    }
    std::size_t recognitions() {
        std::lock_guard lock(f.speech.whisper->mutex);
        return f.speech.whisper->calls.size();
    }
    // 0 when none began (a failed wait above fails the test, and must not end it in a crash).
    std::size_t lastRecognitionSamples() {
        std::lock_guard lock(f.speech.whisper->mutex);
        const auto& calls = f.speech.whisper->calls;
        return calls.empty() ? 0 : calls.back().sampleCount;
    }
    std::string typed() const {
        std::u16string text;
        for (const auto& event : f.events.eventsOf<platform::UnicodeText>()) {
            if (event.isDown) text += event.text;
        }
        return QString::fromStdU16String(text).toStdString();
    }
    int presses(std::uint16_t key) const {
        int count = 0;
        for (const auto& stroke : f.keyStrokes()) count += stroke.macKeyCode == key && stroke.isDown;
        return count;
    }

    // The held recognition answers `text` and has taken it before the stream ends, which could
    // otherwise call it off first; its result reaches the main thread only once the test spins.
    void answerBeforeTheEnd(std::string text) {
        f.speech.whisper->release(std::vector<std::string>{std::move(text)});
        f.speech.whisper->awaitAnswersTaken();
    }
    // The next recognition to wait for, counted from 1.
    void nextRecognitionBegun() { recognitionsBegun(++m_begun); }

    VoiceFixture f;
    VoiceClient* client = nullptr;
    const Uuid voice = Uuid::random();

private:
    std::size_t m_begun = 0;
};

TEST_F(VoiceStreamSession, PreviewsFollowTheAudioAndTheFinalPassTypesAtTheEnd) {
    start(voice);
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::listening, {}, {}, {}}));
    audio(1.7, true, nullptr, 1.7);  // 54,400 bytes: a preview
    nextRecognitionBegun();
    audio(1.7, true, nullptr, 1.7);  // while it runs, no second one
    f.speech.whisper->release(std::vector<std::string>{"hello there"});
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::listening, "hello there", {}, {}}));
    EXPECT_EQ(typed(), "");
    EXPECT_EQ(recognitions(), 1u);
    audio(1.7, true, nullptr, 1.7);  // 52,000 bytes and more since the last preview: the next one
    nextRecognitionBegun();
    f.speech.whisper->release(std::vector<std::string>{""});
    client->send(msg::VoiceEnd{voice});
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::transcribing, {}, {}, {}}));
    nextRecognitionBegun();
    EXPECT_GT(lastRecognitionSamples(), 5u * 16000);  // the whole utterance
    f.speech.whisper->release(std::vector<std::string>{"hello there friend"});
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::completed, "hello there friend", "hello there friend", {}}));
    EXPECT_EQ(typed(), "hello there friend");
    EXPECT_EQ(presses(kReturnKey), 0);
    EXPECT_TRUE(f.voice.streams().activeVoiceStreams().empty());
}

TEST_F(VoiceStreamSession, LiveDictationCommitsAfterPausesAndReturnFollowsTheCommittedText) {
    configure(true);
    start(voice);
    status();
    audio(1.0, true, nullptr, 1.0);
    audio(4.5, false, nullptr, 4.5);  // a phrase and a pause: committed while talking
    nextRecognitionBegun();
    f.speech.whisper->release(std::vector<std::string>{"first phrase"});
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::listening, "first phrase", "first phrase", {}}));
    EXPECT_EQ(typed(), "first phrase");
    audio(1.0, true, nullptr, 1.0);
    audio(4.5, false, nullptr, 4.5);
    nextRecognitionBegun();
    f.speech.whisper->release(std::vector<std::string>{"second"});
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::listening, "first phrase second", "second", {}}));
    EXPECT_EQ(typed(), "first phrase second");
    ASSERT_EQ(f.voice.streams().unsubmittedCharCounts().size(), 1u);
    EXPECT_EQ(f.voice.streams().unsubmittedCharCounts().begin()->second, 19);
    client->send(msg::VoiceEndAndSend{voice});  // under 1,600 bytes left: no final recognition
    EXPECT_EQ(status().state, State::transcribing);
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::completed, "first phrase second", {}, {}}));
    EXPECT_EQ(recognitions(), 2u);
    EXPECT_EQ(presses(kReturnKey), 1);
    EXPECT_TRUE(f.voice.streams().unsubmittedCharCounts().empty());
}

TEST_F(VoiceStreamSession, LongSpeechCommitsWithoutAPauseAndQuietBeforeSpeechNever) {
    configure(true);
    start(voice);
    status();
    audio(6.0, false, nullptr, 6.0);  // a pause before any speech
    EXPECT_TRUE(client->staysQuiet());
    EXPECT_EQ(recognitions(), 0u);
    audio(39.0, true, nullptr, 39.0);  // 45 s in the buffer, no pause in the speech
    nextRecognitionBegun();
    EXPECT_GT(lastRecognitionSamples(), 39u * 16000);
    f.speech.whisper->release(std::vector<std::string>{"a long thought"});
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::listening, "a long thought", "a long thought", {}}));
    EXPECT_EQ(typed(), "a long thought");
}

TEST_F(VoiceStreamSession, TheFinalPassWaitsForARunningCommitAndAFailedCommitIsRecovered) {
    configure(true);
    start(voice);
    status();
    audio(1.0, true, nullptr, 1.0);
    audio(4.5, false, nullptr, 4.5);
    nextRecognitionBegun();
    audio(1.0, true, nullptr, 1.0);
    client->send(msg::VoiceEnd{voice});
    EXPECT_EQ(status().state, State::transcribing);
    f.speech.whisper->release(platform::PlatformError{5, "busy"});  // the commit fails ...
    nextRecognitionBegun();
    // ... so its audio is back in front of the rest for the final pass.
    EXPECT_GT(lastRecognitionSamples(), 6u * 16000);
    f.speech.whisper->release(std::vector<std::string>{"nothing was lost"});
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::completed, "nothing was lost", "nothing was lost", {}}));
    EXPECT_EQ(typed(), "nothing was lost");

    const Uuid next = Uuid::random();
    start(next);
    status();
    audio(1.0, true, nullptr, 1.0);
    audio(4.5, false, nullptr, 4.5);
    nextRecognitionBegun();
    audio(1.0, true, nullptr, 1.0);
    client->send(msg::VoiceEnd{next});
    EXPECT_EQ(status().state, State::transcribing);
    f.speech.whisper->release(std::vector<std::string>{"alpha"});
    EXPECT_EQ(status(), (VoiceStatusUpdate{next, State::listening, " alpha", "alpha", {}}));  // the commit first
    nextRecognitionBegun();
    f.speech.whisper->release(std::vector<std::string>{"beta"});
    EXPECT_EQ(status(), (VoiceStatusUpdate{next, State::completed, " alpha beta", "beta", {}}));
    EXPECT_EQ(typed(), "nothing was lost alpha beta");
}

TEST_F(VoiceStreamSession, CancelAndDiscardEraseExactlyTheDictatedCharacters) {
    struct Case {
        const char* name;
        bool viaDiscardLast;
    };
    for (const Case c : {Case{"cancel", false}, Case{"discard last", true}}) {
        SCOPED_TRACE(c.name);
        const int deletesBefore = presses(kDeleteKey);
        for (const char* words : {"caf\u00e9 \U0001F44D\U0001F3FD", "done"}) {  // two utterances, no Return
            const Uuid utterance = Uuid::random();
            start(utterance);
            status();
            audio(1.0, true, nullptr, 1.0);
            client->send(msg::VoiceEnd{utterance});
            status();
            nextRecognitionBegun();
            f.speech.whisper->release(std::vector<std::string>{words});
            EXPECT_EQ(status().state, State::completed);
        }
        const Uuid last = Uuid::random();
        if (c.viaDiscardLast) {
            client->send(msg::VoiceDiscardLast{last});
        } else {
            client->send(msg::VoiceCancel{last});
        }
        // "café 👍🏽" is 6 characters as a reader counts them, " done" 5.
        ASSERT_TRUE(spinUntil([&] { return presses(kDeleteKey) - deletesBefore == 11; }));
        EXPECT_TRUE(f.voice.streams().unsubmittedCharCounts().empty());
    }
}

TEST_F(VoiceStreamSession, LateResultsOfAReplacedCancelledOrLostStreamTypeAndSendNothing) {
    configure(true);
    for (const char* ending : {"replaced", "cancelled"}) {
        SCOPED_TRACE(ending);
        const Uuid old = Uuid::random();
        start(old);
        status();
        audio(1.0, true, nullptr, 1.0);
        audio(4.5, false, nullptr, 4.5);
        nextRecognitionBegun();
        answerBeforeTheEnd("stale words");
        const Uuid fresh = Uuid::random();
        if (std::string_view(ending) == "replaced") {
            start(fresh);
            EXPECT_EQ(status(), (VoiceStatusUpdate{fresh, State::listening, {}, {}, {}}));
        } else {
            client->send(msg::VoiceCancel{old});
            ASSERT_TRUE(spinUntil([&] { return f.voice.streams().activeVoiceStreams().empty(); }));
        }
        EXPECT_TRUE(client->staysQuiet());
        EXPECT_EQ(typed(), "");
    }
    // A lost session: its commit's result goes nowhere either.
    VoiceClient& other = f.connect();
    start(voice, 16000, false, &other);
    status(&other);
    audio(1.0, true, &other, 1.0);
    audio(4.5, false, &other, 4.5);
    nextRecognitionBegun();
    answerBeforeTheEnd("gone");
    other.close();
    ASSERT_TRUE(spinUntil([&] { return f.voice.streams().activeVoiceStreams().empty(); }));
    spinFor(100ms);
    EXPECT_EQ(typed(), "");
}

TEST_F(VoiceStreamSession, ImplicitStreamsRefusedRatesAndRepeatedEnds) {
    configure(true);
    audio(1.0, true, nullptr, 1.0);  // no start: a stream of its own at 16 kHz
    audio(4.5, false, nullptr, 4.5);
    nextRecognitionBegun();
    f.speech.whisper->release(std::vector<std::string>{"implicit"});
    const VoiceStatusUpdate committed = status();
    EXPECT_EQ(committed.committedDelta, "implicit");
    EXPECT_NE(committed.sessionID, voice);
    client->send(msg::VoiceEnd{voice});
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::transcribing, {}, {}, {}}));
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::completed, "implicit", {}, {}}));
    client->send(msg::VoiceEnd{voice});  // no stream any more: ignored
    EXPECT_TRUE(client->staysQuiet());

    for (const std::int64_t rate : {0, 4000, 7999, 192001}) {
        SCOPED_TRACE(rate);
        start(voice, rate);
        EXPECT_EQ(status(),
                  (VoiceStatusUpdate{
                      voice, State::failed, {}, {}, "Unsupported sample rate: " + std::to_string(rate) + " Hz"}));
        audio(2.0, true);
        client->send(msg::VoiceEnd{voice});
        EXPECT_TRUE(client->staysQuiet());  // nothing was buffered, nothing to finish
    }
    EXPECT_EQ(recognitions(), 1u);
    for (const std::int64_t rate : {8000, 192000}) {
        start(voice, rate);
        EXPECT_EQ(status().state, State::listening);
    }
}

TEST_F(VoiceStreamSession, ReturnOnlyAfterDictatedTextAndSessionsInterleave) {
    VoiceClient& second = f.connect();
    const Uuid other = Uuid::random();
    start(voice, 16000, true);  // this session asks for Return
    status();
    start(other, 48000, false, &second);
    status(&second);
    audio(1.0, true, nullptr, 1.0);
    audio(1.0, true, &second, 1.0);
    client->send(msg::VoiceEnd{voice});
    status();
    nextRecognitionBegun();
    second.send(msg::VoiceEndAndSend{other});
    status(&second);
    f.speech.whisper->release(std::vector<std::string>{"from one"});
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::completed, "from one", "from one", {}}));
    nextRecognitionBegun();
    f.speech.whisper->release(std::vector<std::string>{""});  // the other says nothing
    EXPECT_EQ(status(&second), (VoiceStatusUpdate{other, State::completed, "", {}, {}}));
    EXPECT_EQ(typed(), "from one");
    EXPECT_EQ(presses(kReturnKey), 1);  // after "from one"; none where nothing was dictated
}

// With the hot-key engine the host's own dictation listens: every voice case is taken, no stream
// is opened and nothing is sent back; other cases are left to the server.
TEST(VoiceDispatch, TheHotKeyModeTakesEveryVoiceCaseAndOpensNoStream) {
    VoiceFixture f;
    ControlSettings settings;
    settings.dictationMode = DictationEngineMode::macShortcut;
    f.injector.setSettings(settings);
    VoiceClient& client = f.connect();
    const Uuid voice = Uuid::random();
    for (const RavuControlMessage& message :
         {RavuControlMessage{msg::VoiceStart{{voice, 16000, false}}},
          RavuControlMessage{msg::VoiceAudioChunk{tonePcm(1.0)}}, RavuControlMessage{msg::VoiceEnd{voice}},
          RavuControlMessage{msg::VoiceCancel{voice}}, RavuControlMessage{msg::VoiceDiscardLast{voice}}}) {
        EXPECT_TRUE(client.send(message));
    }
    EXPECT_TRUE(f.voice.streams().activeVoiceStreams().empty());
    EXPECT_FALSE(client.send(msg::KeyEvent{{"a", true, {}, false}}));
    EXPECT_TRUE(client.staysQuiet());
}

// The phone is locked right after Send: the final pass already holds the whole utterance, so its
// text is typed (with Return when asked); only its status has nowhere to go.
TEST_F(VoiceStreamSession, ADisconnectAfterTheEndStillTypesWhatWasSaid) {
    for (const bool andSend : {false, true}) {
        SCOPED_TRACE(andSend ? "voiceEndAndSend" : "voiceEnd");
        VoiceClient& phone = f.connect();
        const Uuid utterance = Uuid::random();
        start(utterance, 16000, false, &phone);
        status(&phone);
        audio(1.0, true, &phone, 1.0);
        if (andSend) {
            phone.send(msg::VoiceEndAndSend{utterance});
        } else {
            phone.send(msg::VoiceEnd{utterance});
        }
        EXPECT_EQ(status(&phone).state, State::transcribing);
        nextRecognitionBegun();
        phone.close();
        f.speech.whisper->release(std::vector<std::string>{andSend ? "and sent" : "kept"});
        // Each phone is a session of its own: no space joins their texts.
        ASSERT_TRUE(spinUntil([&] { return typed() == (andSend ? "keptand sent" : "kept"); })) << typed();
    }
    EXPECT_EQ(presses(kReturnKey), 1);
    EXPECT_TRUE(f.voice.streams().unsubmittedCharCounts().empty()) << "the sessions are gone";
}

// Cancel while the final pass runs: the client hears that it is over, the recognition stops and
// nothing is typed.
TEST_F(VoiceStreamSession, ACancelDuringTheFinalPassEndsItWithAFailedStatus) {
    start(voice);
    status();
    audio(1.0, true, nullptr, 1.0);
    client->send(msg::VoiceEnd{voice});
    EXPECT_EQ(status().state, State::transcribing);
    nextRecognitionBegun();
    client->send(msg::VoiceCancel{voice});
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::failed, {}, {}, "Cancelled"}));
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard lock(f.speech.whisper->mutex);
        return f.speech.whisper->calls.back().cancelled;
    }));
    EXPECT_TRUE(client->staysQuiet());
    EXPECT_EQ(typed(), "");
}

// Ending a stream calls off its preview, queued or running, so the final pass waits for neither
// and no preview text follows transcribing.
TEST_F(VoiceStreamSession, TheEndCallsOffThePreviewsOfItsStream) {
    start(voice);
    status();
    audio(1.7, true, nullptr, 1.7);  // a preview starts ...
    nextRecognitionBegun();
    client->send(msg::VoiceEnd{voice});  // ... and is called off while it runs
    EXPECT_EQ(status().state, State::transcribing);
    nextRecognitionBegun();
    {
        std::lock_guard lock(f.speech.whisper->mutex);
        EXPECT_TRUE(f.speech.whisper->calls.front().cancelled);
    }
    f.speech.whisper->release(std::vector<std::string>{"final words"});
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::completed, "final words", "final words", {}}));

    // A preview still queued behind another session's recognition never reaches the recogniser.
    VoiceClient& second = f.connect();
    const Uuid other = Uuid::random();
    start(voice);
    status();
    start(other, 16000, false, &second);
    status(&second);
    audio(1.0, true, nullptr, 1.0);
    client->send(msg::VoiceEnd{voice});
    status();
    nextRecognitionBegun();  // the first session's final pass holds the recogniser
    audio(1.7, true, &second, 1.7);
    ASSERT_TRUE(spinUntil([&] { return f.voice.streams().activeVoiceStreams().begin()->second->isBusy; }));
    second.send(msg::VoiceEnd{other});
    EXPECT_EQ(status(&second).state, State::transcribing);
    f.speech.whisper->release(std::vector<std::string>{"one"});
    EXPECT_EQ(status().state, State::completed);
    nextRecognitionBegun();
    f.speech.whisper->release(std::vector<std::string>{"two"});
    EXPECT_EQ(status(&second), (VoiceStatusUpdate{other, State::completed, "two", "two", {}}));
    EXPECT_EQ(recognitions(), 4u) << "two final passes and the preview that ran, not the queued one";
}

// At 48 kHz the thresholds last as long as at 16 kHz: three times the bytes.
TEST_F(VoiceStreamSession, ThresholdsAreDurationsAtAnySampleRate) {
    configure(true);
    start(voice, 48000);
    status();
    const auto audio48k = [&](double seconds, bool speech) {
        const Bytes chunk = speech ? tonePcm(seconds, 48000) : silencePcm(static_cast<std::size_t>(seconds * 96000));
        client->send(msg::VoiceAudioChunk{chunk});
    };
    audio48k(1.0, true);  // 96,000 bytes, 1 s: no preview yet
    EXPECT_TRUE(client->staysQuiet());
    EXPECT_EQ(recognitions(), 0u);
    audio48k(1.5, false);  // 1.5 s of pause: a preview of the 2.5 s, but no commit
    nextRecognitionBegun();
    f.speech.whisper->release(std::vector<std::string>{""});
    ASSERT_TRUE(spinUntil([&] { return !f.voice.streams().activeVoiceStreams().begin()->second->isBusy; }));
    EXPECT_EQ(typed(), "");
    audio48k(3.0, false);  // 4.5 s of pause: now the commit
    nextRecognitionBegun();
    EXPECT_GT(lastRecognitionSamples(), 5u * 16000);  // all 5.5 s
    f.speech.whisper->release(std::vector<std::string>{"after the pause"});
    EXPECT_EQ(status().committedDelta, "after the pause");
    EXPECT_EQ(typed(), "after the pause");
}

TEST(VoiceStreamLimits, ByteCountsScaleWithTheRateInWholeSamples) {
    const VoiceStreamLimits at16k = VoiceStreamLimits::forSampleRate(16000);
    EXPECT_EQ(at16k.bufferCap, 12'582'912u);
    EXPECT_EQ(at16k.pauseCommitBytes, 64'000u);
    EXPECT_EQ(at16k.pauseCommitSilence, 144'000);
    EXPECT_EQ(at16k.lengthCommitBytes, 1'440'000u);
    EXPECT_EQ(at16k.previewStep, 52'000);
    EXPECT_EQ(at16k.finalFloorBytes, 1'600u);
    const VoiceStreamLimits at48k = VoiceStreamLimits::forSampleRate(48000);
    EXPECT_EQ(at48k.bufferCap, 3u * 12'582'912u);
    EXPECT_EQ(at48k.pauseCommitSilence, 432'000);
    EXPECT_EQ(at48k.previewStep, 156'000);
    const VoiceStreamLimits at44k = VoiceStreamLimits::forSampleRate(44100);
    EXPECT_EQ(at44k.finalFloorBytes, 4'410u);
    EXPECT_EQ(at44k.previewStep % 2, 0);
    EXPECT_EQ(at44k.previewStep, 143'324);  // 26,000 samples at 16 kHz are 71,662 at 44.1 kHz
}

TEST(VoiceStreams, ChunkLoudnessIsTheRmsOfWholeSamples) {
    const auto rms = [](Bytes bytes) { return VoiceStreams::pcm16RMS(bytes); };
    EXPECT_EQ(rms({}), 0.0f);
    EXPECT_EQ(rms({0x7f}), 0.0f);                          // one byte: no sample
    EXPECT_EQ(rms({0x00, 0x80, 0x7f}), 1.0f);              // -32768, the odd byte ignored
    EXPECT_FLOAT_EQ(rms({0x00, 0x40, 0x00, 0xc0}), 0.5f);  // 16384 and -16384
    EXPECT_EQ(rms({0x41, 0x00}), 65.0f / 32768.0f);
}

}  // namespace
}  // namespace ravu::testing
