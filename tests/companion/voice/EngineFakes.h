#pragma once

// Stand-ins for what the dictation engine drives: the Whisper loader and pipeline, the system's
// speech analyzer and language model, and the local polisher. Each records what it was asked and
// answers as the test scripted. The Whisper and system fakes are called on the engine's worker
// thread, so their state is guarded; a load can be held until the test releases it.

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "companion/voice/TranscriptPolisher.h"
#include "companion/voice/WhisperPipeline.h"
#include "core/support/AtomicFile.h"
#include "platform/languagemodel/SystemLanguageModel.h"
#include "platform/speech/SystemSpeechAnalyzer.h"

namespace ravu::testing {

struct WhisperCall {
    std::size_t sampleCount = 0;
    int sampleRate = 0;
    std::vector<int> promptTokens;
};

// What a fake Whisper model answers. Shared by the loader and its pipelines.
struct WhisperScript {
    std::mutex mutex;
    std::deque<platform::Result<std::vector<std::string>>> answers;  // empty: {"hello world"}
    std::vector<WhisperCall> calls;
    std::vector<std::string> encodedTexts;
    std::vector<int> encodedTokens = {11, 12, 13};
    int firstSpecialTokenId = 50256;
};

class FakeWhisperPipeline final : public WhisperPipeline {
public:
    FakeWhisperPipeline(std::shared_ptr<WhisperScript> script, std::string modelFile)
        : m_script(std::move(script)), m_modelFile(std::move(modelFile)) {}

    const std::string& modelFile() const { return m_modelFile; }

    std::vector<int> encode(std::string_view text) override {
        std::lock_guard lock(m_script->mutex);
        m_script->encodedTexts.emplace_back(text);
        return m_script->encodedTokens;
    }
    int firstSpecialTokenId() const override { return m_script->firstSpecialTokenId; }
    platform::Result<std::vector<std::string>> transcribe(std::span<const float> samples, int sampleRate,
                                                          std::span<const int> promptTokens) override {
        std::lock_guard lock(m_script->mutex);
        m_script->calls.push_back({samples.size(), sampleRate, {promptTokens.begin(), promptTokens.end()}});
        if (m_script->answers.empty()) return std::vector<std::string>{"hello world"};
        auto answer = m_script->answers.front();
        m_script->answers.pop_front();
        return answer;
    }

private:
    std::shared_ptr<WhisperScript> m_script;
    std::string m_modelFile;
};

// Loads any file into a fake pipeline; a file whose content is "broken" fails to load. Loads can
// be held (`holdLoads`) until released one by one, to order them against other calls.
struct LoadScript {
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    std::size_t firstHeld = 0;
    std::size_t released = 0;
    std::vector<std::string> loadedFiles;
    bool aborted = false;

    // From now on each load waits until the test lets it finish.
    void holdLoads() {
        std::lock_guard lock(mutex);
        holding = true;
        firstHeld = loadedFiles.size();
        released = 0;
    }
};

class FakeWhisperLoader final : public WhisperPipelineLoader {
public:
    FakeWhisperLoader(std::shared_ptr<WhisperScript> script, std::shared_ptr<LoadScript> loads)
        : m_script(std::move(script)), m_shared(std::move(loads)) {}

    platform::Result<std::shared_ptr<WhisperPipeline>> load(const std::filesystem::path& modelFile) override {
        std::unique_lock lock(m_shared->mutex);
        m_shared->loadedFiles.push_back(modelFile.filename().string());
        m_shared->changed.notify_all();
        const std::size_t ticket = m_shared->loadedFiles.size() - m_shared->firstHeld;
        m_shared->changed.wait(lock, [&] { return !m_shared->holding || m_shared->released >= ticket; });
        if (readWholeFile(modelFile) == "broken") {
            return platform::PlatformError{22, "Could not load Whisper model " + modelFile.filename().string()};
        }
        return std::shared_ptr<WhisperPipeline>(
            std::make_shared<FakeWhisperPipeline>(m_script, modelFile.filename().string()));
    }
    void abortRecognition() override {
        std::lock_guard lock(m_shared->mutex);
        m_shared->aborted = true;
    }

    // Test side: wait until `count` loads have begun since the hold; let the next held one finish.
    static void awaitLoadsBegun(LoadScript& shared, std::size_t count) {
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] { return shared.loadedFiles.size() - shared.firstHeld >= count; });
    }
    static void releaseOneLoad(LoadScript& shared) {
        std::lock_guard lock(shared.mutex);
        ++shared.released;
        shared.changed.notify_all();
    }

private:
    std::shared_ptr<WhisperScript> m_script;
    std::shared_ptr<LoadScript> m_shared;
};

struct SpeechAnalyzerScript {
    std::mutex mutex;
    bool available = true;
    std::vector<std::string> installedLocales = {"en_US"};
    platform::Result<std::vector<std::string>> answer = std::vector<std::string>{"system words"};
    // What the analyzer saw of its file while it ran.
    std::vector<std::filesystem::path> files;
    std::vector<mode_t> fileModes;
    std::vector<std::string> fileContents;
    std::vector<std::string> locales;
};

class FakeSystemSpeechAnalyzer final : public platform::SystemSpeechAnalyzer {
public:
    explicit FakeSystemSpeechAnalyzer(std::shared_ptr<SpeechAnalyzerScript> script) : m_script(std::move(script)) {}

    bool isAvailable() const override { return m_script->available; }
    std::vector<std::string> installedLocales() override {
        std::lock_guard lock(m_script->mutex);
        return m_script->installedLocales;
    }
    platform::Result<std::vector<std::string>> transcribeFile(const std::filesystem::path& wavFile,
                                                              const std::string& locale) override {
        std::lock_guard lock(m_script->mutex);
        struct stat status {};
        m_script->fileModes.push_back(::stat(wavFile.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0);
        m_script->files.push_back(wavFile);
        m_script->fileContents.push_back(readWholeFile(wavFile).value_or(""));
        m_script->locales.push_back(locale);
        return m_script->answer;
    }

private:
    std::shared_ptr<SpeechAnalyzerScript> m_script;
};

struct LanguageModelScript {
    std::mutex mutex;
    platform::SystemLanguageModel::Availability availability = platform::SystemLanguageModel::Availability::available;
    platform::Result<std::string> answer = std::string("System polished.");
    std::vector<std::string> instructions;
    std::vector<std::string> prompts;
};

class FakeSystemLanguageModel final : public platform::SystemLanguageModel {
public:
    explicit FakeSystemLanguageModel(std::shared_ptr<LanguageModelScript> script) : m_script(std::move(script)) {}

    Availability availability() const override { return m_script->availability; }
    platform::Result<std::string> respond(const std::string& instructions, const std::string& prompt) override {
        std::lock_guard lock(m_script->mutex);
        m_script->instructions.push_back(instructions);
        m_script->prompts.push_back(prompt);
        return m_script->answer;
    }

private:
    std::shared_ptr<LanguageModelScript> m_script;
};

// Main thread only, like the real polisher.
class FakeTranscriptPolisher final : public TranscriptPolisher {
public:
    State currentState = State::notDownloaded;
    std::string label = "Not downloaded (optional 1-click install)";
    std::string displayName = "Qwen3 4B";
    std::optional<std::int64_t> durationMs;
    std::string dictionary = "Ravu, Trackpad";
    std::optional<std::string> answer;  // what polish returns
    std::vector<std::string> polished;  // what polish was asked

    void setState(State state, std::string stateLabel) {
        currentState = state;
        label = std::move(stateLabel);
        Q_EMIT stateChanged();
    }

    State state() const override { return currentState; }
    std::string stateLabel() const override { return label; }
    std::string selectedModelDisplayName() const override { return displayName; }
    std::optional<std::int64_t> lastPolishDurationMs() const override { return durationMs; }
    std::string customDictionary() const override { return dictionary; }
    QCoro::Task<std::optional<std::string>> polish(std::string transcript) override {
        polished.push_back(transcript);
        co_return answer;
    }
};

}  // namespace ravu::testing
