#include "companion/voice/DictationEngineFactory.h"

#include <QLocale>
#include <filesystem>

#include "companion/voice/LocalModelPolisher.h"
#include "companion/voice/WhisperCppPipeline.h"

namespace ravu {

std::unique_ptr<DictationEngine> makeDictationEngine(PreferencesStore& preferences, platform::Workspace& workspace,
                                                     platform::AccessProbe& access) {
    LocalLLMPolisherEnvironment environment{.preferences = preferences, .workspace = workspace, .access = access};
    const std::filesystem::path models = LocalLLMPolisher::modelsDirectory(environment.supportFolder);
    DictationEngine::Backends backends{
        .whisper = std::make_unique<WhisperCppLoader>(),
        .modelFiles = std::make_unique<WhisperModelStore>(models),
        .systemSpeech = platform::makeSystemSpeechAnalyzer(),
        .systemLanguageModel = platform::makeSystemLanguageModel(),
        .currentLocale = QLocale::system().name().toStdString(),
        .temporaryFolder = std::filesystem::temp_directory_path(),
    };
    auto polisher = std::make_unique<LocalModelPolisher>(std::make_unique<LocalLLMPolisher>(std::move(environment)));
    return std::make_unique<DictationEngine>(std::move(backends), std::move(polisher));
}

}  // namespace ravu
