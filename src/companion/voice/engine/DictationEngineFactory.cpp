#include "companion/voice/engine/DictationEngineFactory.h"

#include <QLocale>
#include <filesystem>

#include "companion/voice/polish/LocalLLMPolishBackend.h"
#include "companion/voice/whisper/WhisperCppPipeline.h"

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
    auto model = std::make_unique<LocalLLMPolisher>(std::move(environment));
    LocalLLMPolisher* forViews = model.get();
    return std::make_unique<DictationEngine>(std::move(backends),
                                             std::make_unique<LocalLLMPolishBackend>(std::move(model)), forViews);
}

}  // namespace ravu
