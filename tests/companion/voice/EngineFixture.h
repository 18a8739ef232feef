#pragma once

// The dictation engine's own tests: the scripted engine with a file in place for every model.

#include <gtest/gtest.h>

#include <cmath>

#include "core/support/AtomicFile.h"
#include "core/support/LittleEndian.h"
#include "testing/DictationEngineStandIns.h"
#include "testing/EventLoopWait.h"
#include "testing/TaskWait.h"

namespace ravu::testing {

// `seconds` of a 220 Hz tone at `amplitude`, as 16-bit PCM: speech as far as conditioning goes.
inline Bytes tonePcm(double seconds, int sampleRate = 16000, double amplitude = 0.3) {
    Bytes pcm;
    const auto count = static_cast<std::size_t>(seconds * sampleRate);
    for (std::size_t i = 0; i < count; ++i) {
        const double value = amplitude * std::sin(2 * M_PI * 220.0 * static_cast<double>(i) / sampleRate);
        appendLittleEndian(pcm, static_cast<std::uint16_t>(static_cast<std::int16_t>(value * 32767)));
    }
    return pcm;
}

inline Bytes silencePcm(std::size_t bytes) { return Bytes(bytes, 0); }

class EngineFixture : public ::testing::Test, public ScriptedDictation {
protected:
    void SetUp() override {
        for (const WhisperModelOption option : allCases<WhisperModelOption>()) placeModel(option, "model");
    }

    // The file the store finds for `option`: "broken" fails to load.
    void placeModel(WhisperModelOption option, std::string_view content) {
        ASSERT_FALSE(writeFileAtomically(models / std::string(modelFile(option).fileName), content));
    }

    platform::Result<std::string> transcribe(const Bytes& pcm,
                                             DictationEngineMode mode = DictationEngineMode::localWhisper,
                                             bool smartPolish = false, std::int64_t sampleRate = 16000) {
        return awaitTask(engine().transcribe(pcm, sampleRate, mode, smartPolish));
    }

    void loadSelectedModel() {
        engine().preloadSelectedModel();
        ASSERT_TRUE(waitUntil([&] { return engine().loadState().kind != WhisperLoadState::Kind::loading; }));
    }
};

}  // namespace ravu::testing
