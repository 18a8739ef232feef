#pragma once

// Stand-ins for what the dictation engine drives: the Whisper loader and pipeline and the local
// polisher (the system's speech analyzer and language model are in the test backends). Each
// records what it was asked and answers as the test scripted. The Whisper stand-ins are called on
// the engine's worker thread, so their state is guarded; loads and recognitions can be held until
// the test releases them.

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "companion/voice/engine/DictationEngine.h"
#include "companion/voice/polish/LocalLLMPolishBackend.h"
#include "companion/voice/polish/PolishBackend.h"
#include "companion/voice/whisper/WhisperPipeline.h"
#include "core/support/AtomicFile.h"
#include "testing/LoopbackHttpServer.h"
#include "testing/SmallDisk.h"
#include "testing/TemporaryFolder.h"
#include "testing/platform/languagemodel/ScriptedSystemLanguageModel.h"
#include "testing/platform/speech/ScriptedSystemSpeechAnalyzer.h"

namespace ravu::testing {

struct WhisperCall {
    std::size_t sampleCount = 0;
    int sampleRate = 0;
    std::vector<int> promptTokens;
    bool cancelled = false;  // its caller called it off while it was held
};

// What a scripted Whisper model answers. Shared by the loader and its pipelines.
struct WhisperScript {
    std::mutex mutex;
    std::deque<platform::Result<std::vector<std::string>>> answers;  // empty: {"hello world"}
    std::vector<WhisperCall> calls;
    std::vector<std::string> encodedTexts;
    std::vector<int> encodedTokens = {11, 12, 13};
    int firstSpecialTokenId = 50256;
    // Held recognitions wait, in the order they began, until the test lets each one answer; one
    // whose caller cancels it gives up its place.
    std::condition_variable changed;
    bool holding = false;
    std::deque<std::size_t> waiting;  // held calls, by their number from 1
    std::set<std::size_t> releasedCalls;
    std::size_t releasesAhead = 0;  // releases before any call waited for them

    void holdRecognitions() {
        std::lock_guard lock(mutex);
        holding = true;
    }
    // Lets the next held recognition answer `answer`.
    void release(platform::Result<std::vector<std::string>> answer) {
        std::lock_guard lock(mutex);
        answers.push_back(std::move(answer));
        if (waiting.empty()) {
            ++releasesAhead;
        } else {
            releasedCalls.insert(waiting.front());
            waiting.pop_front();
        }
        changed.notify_all();
    }
    // Waits until the recognitions released so far have taken their answers.
    void awaitAnswersTaken() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return answers.empty(); });
    }
    void awaitRecognitionsBegun(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return calls.size() >= count; });
    }
};

class ScriptedWhisperPipeline final : public WhisperPipeline {
public:
    ScriptedWhisperPipeline(std::shared_ptr<WhisperScript> script, std::string modelFile)
        : m_script(std::move(script)), m_modelFile(std::move(modelFile)) {}

    const std::string& modelFile() const { return m_modelFile; }

    std::vector<int> encode(std::string_view text) override {
        std::lock_guard lock(m_script->mutex);
        m_script->encodedTexts.emplace_back(text);
        return m_script->encodedTokens;
    }
    int firstSpecialTokenId() const override { return m_script->firstSpecialTokenId; }
    platform::Result<std::vector<std::string>> transcribe(std::vector<float> samples, int sampleRate,
                                                          std::span<const int> promptTokens,
                                                          const std::atomic<bool>* cancel) override {
        using namespace std::chrono_literals;
        std::unique_lock lock(m_script->mutex);
        m_script->calls.push_back({samples.size(), sampleRate, {promptTokens.begin(), promptTokens.end()}});
        m_script->changed.notify_all();
        const std::size_t call = m_script->calls.size();
        if (m_script->holding && m_script->releasesAhead > 0) {
            --m_script->releasesAhead;
        } else if (m_script->holding) {
            m_script->waiting.push_back(call);
            // The caller's flag is no condition variable: looked at every few milliseconds.
            while (m_script->holding && m_script->releasedCalls.count(call) == 0) {
                if (cancel != nullptr && cancel->load()) {
                    std::erase(m_script->waiting, call);
                    m_script->calls[call - 1].cancelled = true;
                    m_script->changed.notify_all();
                    return platform::PlatformError{ECANCELED, "Cancelled"};
                }
                m_script->changed.wait_for(lock, 2ms);
            }
        }
        if (m_script->answers.empty()) return std::vector<std::string>{"hello world"};
        auto answer = m_script->answers.front();
        m_script->answers.pop_front();
        m_script->changed.notify_all();
        return answer;
    }

private:
    std::shared_ptr<WhisperScript> m_script;
    std::string m_modelFile;
};

// Loads any file into a scripted pipeline; a file whose content is "broken" fails to load as no
// model, one whose content is "too big" for want of memory. Loads can be held (`holdLoads`) until
// released one by one, to order them against other calls.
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

class ScriptedWhisperLoader final : public WhisperPipelineLoader {
public:
    ScriptedWhisperLoader(std::shared_ptr<WhisperScript> script, std::shared_ptr<LoadScript> loads)
        : m_script(std::move(script)), m_shared(std::move(loads)) {}

    platform::Result<std::shared_ptr<WhisperPipeline>> load(const std::filesystem::path& modelFile) override {
        std::unique_lock lock(m_shared->mutex);
        m_shared->loadedFiles.push_back(modelFile.filename().string());
        m_shared->changed.notify_all();
        const std::size_t ticket = m_shared->loadedFiles.size() - m_shared->firstHeld;
        m_shared->changed.wait(lock, [&] { return !m_shared->holding || m_shared->released >= ticket; });
        const auto content = readWholeFile(modelFile);
        if (content == "broken") {
            return platform::PlatformError{EINVAL, "Could not load Whisper model " + modelFile.filename().string()};
        }
        if (content == "too big") return platform::PlatformError{ENOMEM, "Out of memory for the model"};
        return std::shared_ptr<WhisperPipeline>(
            std::make_shared<ScriptedWhisperPipeline>(m_script, modelFile.filename().string()));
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

// Main thread only, like the real polisher.
class ScriptedPolishBackend final : public PolishBackend {
public:
    // `frontmostApplication` is read at each capture.
    explicit ScriptedPolishBackend(const std::string& frontmostApplication) : m_application(frontmostApplication) {}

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
    ActiveDictationContext captureContext() const override { return {m_application, "", dictionary}; }
    QCoro::Task<std::optional<std::string>> polish(std::string transcript) override {
        polished.push_back(transcript);
        co_return std::optional<std::string>(answer);  // a copy: QCoro moves from a returned member
    }

private:
    const std::string& m_application;
};

// A dictation engine over the stand-ins, with a models folder, a temporary folder and a model hub
// of its own. The hub answers 404 but for what a test serves, and no model file is there until a
// test places one: by default every load fails, as on a machine offline.
class ScriptedDictation {
public:
    ScriptedDictation() {
        hub.setDefaultStatus(404);
        std::filesystem::create_directories(models.path());
    }
    // Held loads and recognitions go on, so that the engine's worker can end.
    ~ScriptedDictation() {
        {
            std::lock_guard lock(whisper->mutex);
            whisper->holding = false;
            whisper->changed.notify_all();
        }
        std::lock_guard lock(loads->mutex);
        loads->holding = false;
        loads->changed.notify_all();
    }

    DictationEngine& engine() {
        if (!m_engine) makeEngine();
        return *m_engine;
    }

    void makeEngine(std::unique_ptr<platform::SystemSpeechAnalyzer> systemSpeech = nullptr,
                    std::unique_ptr<platform::SystemLanguageModel> systemModel = nullptr) {
        DictationEngine::Backends backends{
            .whisper =
                makeWhisperLoader ? makeWhisperLoader() : std::make_unique<ScriptedWhisperLoader>(whisper, loads),
            .modelFiles = std::make_unique<WhisperModelStore>(
                models.path(), hub.url("/models/"),
                [this](const std::filesystem::path& folder) { return freeSpace(folder); }),
            .systemSpeech =
                systemSpeech ? std::move(systemSpeech) : std::make_unique<ScriptedSystemSpeechAnalyzer>(analyzer),
            .systemLanguageModel =
                systemModel ? std::move(systemModel) : std::make_unique<ScriptedSystemLanguageModel>(languageModel),
            .currentLocale = "en_US",
            .temporaryFolder = scratch.path(),
        };
        std::unique_ptr<PolishBackend> chosenPolisher;
        LocalLLMPolisher* localModel = nullptr;
        if (makeLocalModel) {
            auto model = makeLocalModel();
            localModel = model.get();
            chosenPolisher = std::make_unique<LocalLLMPolishBackend>(std::move(model));
            polisher = nullptr;
        } else {
            auto scripted = std::make_unique<ScriptedPolishBackend>(frontmostApplication);
            polisher = scripted.get();
            chosenPolisher = std::move(scripted);
        }
        m_engine = std::make_unique<DictationEngine>(std::move(backends), std::move(chosenPolisher), localModel);
    }

    LoopbackHttpServer hub;                        // the model hub: answers 404 but for what a test serves
    FreeSpaceProbe freeSpace = plentyOfDiskSpace;  // asked at each download
    TemporaryFolder models;
    TemporaryFolder scratch;
    std::shared_ptr<WhisperScript> whisper = std::make_shared<WhisperScript>();
    std::shared_ptr<SpeechAnalyzerScript> analyzer = [] {
        auto script = std::make_shared<SpeechAnalyzerScript>();
        script->available = false;
        return script;
    }();
    std::shared_ptr<LanguageModelScript> languageModel = [] {
        auto script = std::make_shared<LanguageModelScript>();
        script->availability = platform::SystemLanguageModel::Availability::deviceNotEligible;
        return script;
    }();
    std::shared_ptr<LoadScript> loads = std::make_shared<LoadScript>();
    ScriptedPolishBackend* polisher = nullptr;
    // Set before the engine is made to recognise with another loader than the scripted one.
    std::function<std::unique_ptr<WhisperPipelineLoader>()> makeWhisperLoader;
    // Likewise for the real local polisher instead of the scripted one (`polisher` is then none).
    std::function<std::unique_ptr<LocalLLMPolisher>()> makeLocalModel;
    std::string frontmostApplication;

private:
    std::unique_ptr<DictationEngine> m_engine;
};

}  // namespace ravu::testing
