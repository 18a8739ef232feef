// Voice streams end to end over a real loopback session of the server: audio chunks in, statuses
// back, typing through the recording injector. The engine is the real one over the scripted
// Whisper stand-in, whose recognitions the tests hold and release one by one.

#include <gtest/gtest.h>

#include <QString>

#include "companion/voice/EngineFixture.h"
#include "companion/voice/streams/VoiceStreams.h"
#include "testing/companion/server/ServerTestFixture.h"

namespace ravu::testing {
namespace {

using State = VoiceStatusUpdate::State;
constexpr std::uint16_t kReturnKey = 36;
constexpr std::uint16_t kDeleteKey = 51;

class VoiceStreamSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(writeFileAtomically(f.speech.models / "ggml-large-v3-turbo.bin", "model"));
        f.started();
        configure(false);
        ASSERT_TRUE(spinUntil([&] { return f.dictation.loadState().isReady(); }));
        client = &f.connect();
        f.speech.whisper->holdRecognitions();
    }

    void configure(bool live, bool smartPolish = false) {
        ControlSettings settings = f.server->settings();
        settings.dictationMode = DictationEngineMode::localWhisper;
        settings.streamDictationLive = live;
        settings.smartPolishTranscripts = smartPolish;
        f.server->setSettings(settings);
    }

    void start(const Uuid& voice, std::int64_t rate = 16000, bool autoReturn = false, TestClient* on = nullptr) {
        (on ? on : client)->send(msg::VoiceStart{{voice, rate, autoReturn}});
    }
    // Audio in chunks of `chunkSeconds`: a tone (speech) or digital silence.
    void audio(double seconds, bool speech, TestClient* on = nullptr, double chunkSeconds = 0.02) {
        const Bytes chunk = speech ? tonePcm(chunkSeconds) : silencePcm(static_cast<std::size_t>(chunkSeconds * 32000));
        for (int i = 0; i < static_cast<int>(seconds / chunkSeconds + 0.5); ++i) {
            (on ? on : client)->send(msg::VoiceAudioChunk{chunk});
        }
    }
    VoiceStatusUpdate status(TestClient* on = nullptr) {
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
    std::size_t lastRecognitionSamples() {
        std::lock_guard lock(f.speech.whisper->mutex);
        return f.speech.whisper->calls.back().sampleCount;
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

    // The next recognition to wait for, counted from 1.
    void nextRecognitionBegun() { recognitionsBegun(++m_begun); }

    ServerFixture f;
    TestClient* client = nullptr;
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
    EXPECT_TRUE(f.server->voiceStreams().activeVoiceStreams().empty());
}

TEST_F(VoiceStreamSession, LiveDictationCommitsAfterPausesAndReturnFollowsTheCommittedText) {
    configure(true);
    client->nextOf<msg::SettingsSnapshot>();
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
    ASSERT_EQ(f.server->voiceStreams().unsubmittedCharCounts().size(), 1u);
    EXPECT_EQ(f.server->voiceStreams().unsubmittedCharCounts().begin()->second, 19);
    client->send(msg::VoiceEndAndSend{voice});  // under 1,600 bytes left: no final recognition
    EXPECT_EQ(status().state, State::transcribing);
    EXPECT_EQ(status(), (VoiceStatusUpdate{voice, State::completed, "first phrase second", {}, {}}));
    EXPECT_EQ(recognitions(), 2u);
    EXPECT_EQ(presses(kReturnKey), 1);
    EXPECT_TRUE(f.server->voiceStreams().unsubmittedCharCounts().empty());
}

TEST_F(VoiceStreamSession, LongSpeechCommitsWithoutAPauseAndQuietBeforeSpeechNever) {
    configure(true);
    client->nextOf<msg::SettingsSnapshot>();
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
    client->nextOf<msg::SettingsSnapshot>();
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
        EXPECT_TRUE(f.server->voiceStreams().unsubmittedCharCounts().empty());
    }
}

TEST_F(VoiceStreamSession, LateResultsOfAReplacedCancelledOrLostStreamTypeAndSendNothing) {
    configure(true);
    client->nextOf<msg::SettingsSnapshot>();
    for (const char* ending : {"replaced", "cancelled"}) {
        SCOPED_TRACE(ending);
        const Uuid old = Uuid::random();
        start(old);
        status();
        audio(1.0, true, nullptr, 1.0);
        audio(4.5, false, nullptr, 4.5);
        nextRecognitionBegun();
        const Uuid fresh = Uuid::random();
        if (std::string_view(ending) == "replaced") {
            start(fresh);
            EXPECT_EQ(status(), (VoiceStatusUpdate{fresh, State::listening, {}, {}, {}}));
        } else {
            client->send(msg::VoiceCancel{old});
            ASSERT_TRUE(spinUntil([&] { return f.server->voiceStreams().activeVoiceStreams().empty(); }));
        }
        f.speech.whisper->release(std::vector<std::string>{"stale words"});
        EXPECT_TRUE(client->staysQuiet());
        EXPECT_EQ(typed(), "");
    }
    // A lost session: its commit's result goes nowhere either.
    TestClient& other = f.connect();
    start(voice, 16000, false, &other);
    status(&other);
    audio(1.0, true, &other, 1.0);
    audio(4.5, false, &other, 4.5);
    nextRecognitionBegun();
    other.close();
    ASSERT_TRUE(spinUntil([&] { return f.server->voiceStreams().activeVoiceStreams().empty(); }));
    f.speech.whisper->release(std::vector<std::string>{"gone"});
    spinFor(100ms);
    EXPECT_EQ(typed(), "");
}

TEST_F(VoiceStreamSession, ImplicitStreamsRefusedRatesAndRepeatedEnds) {
    configure(true);
    client->nextOf<msg::SettingsSnapshot>();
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
    TestClient& second = f.connect();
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
