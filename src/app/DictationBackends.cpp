#include "app/DictationBackends.h"

#include <QLocale>
#include <filesystem>

#include "companion/voice/WhisperCppPipeline.h"
#include "core/support/XdgFolders.h"

namespace ravu {
namespace {

// Until the local language-model polisher is part of the build: no polish model is on this
// computer, so the rule-based polish runs.
class NoLocalModelPolisher final : public TranscriptPolisher {
public:
    State state() const override { return State::notDownloaded; }
    std::string stateLabel() const override { return "Not downloaded (optional 1-click install)"; }
    std::string selectedModelDisplayName() const override { return "Qwen2.5 1.5B"; }
    std::optional<std::int64_t> lastPolishDurationMs() const override { return std::nullopt; }
    std::string customDictionary() const override { return {}; }
    QCoro::Task<std::optional<std::string>> polish(std::string) override { co_return std::nullopt; }
};

std::filesystem::path modelsFolder() {
    const auto base = dataHome().value_or(homeFolder().value_or(std::filesystem::temp_directory_path()));
    return base / "Ravu" / "Models";
}

}  // namespace

std::unique_ptr<DictationEngine> makeDictationEngine() {
    DictationEngine::Backends backends{
        .whisper = std::make_unique<WhisperCppLoader>(),
        .modelFiles = std::make_unique<WhisperModelStore>(modelsFolder()),
        .systemSpeech = platform::makeSystemSpeechAnalyzer(),
        .systemLanguageModel = platform::makeSystemLanguageModel(),
        .frontmostApplicationName = [] { return std::string(); },
        .currentLocale = QLocale::system().name().toStdString(),
        .temporaryFolder = std::filesystem::temp_directory_path(),
    };
    return std::make_unique<DictationEngine>(std::move(backends), std::make_unique<NoLocalModelPolisher>());
}

}  // namespace ravu
