#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "companion/voice/polish/PolishBackend.h"
#include "companion/voice/whisper/WhisperLoadState.h"
#include "companion/voice/whisper/WhisperModelOption.h"
#include "companion/voice/whisper/WhisperModelStore.h"
#include "companion/voice/whisper/WhisperPipeline.h"
#include "core/audio/PcmAudio.h"
#include "core/protocol/ControlSettings.h"
#include "core/support/SerialQueue.h"
#include "platform/PlatformResult.h"
#include "platform/languagemodel/SystemLanguageModel.h"
#include "platform/speech/SystemSpeechAnalyzer.h"

namespace ravu {

class LocalLLMPolisher;

// Turns one finished utterance of 16-bit PCM into text: conditions it, recognises it (the
// system's speech analyzer where one exists and the mode asks for it, else Whisper), cleans it
// and, when asked, polishes it. Owns the Whisper model's loading and the status texts of the
// speech and polish stages.
//
// Main thread. Conditioning, recognition and the system models run on the engine's worker
// thread, one job at a time in the order asked, so the one Whisper context is never used by two
// threads; a transcription nobody wants any more is cancelled, so that it neither holds up the
// ones behind it nor finishes its recognition.
class DictationEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        QString selectedModel READ selectedModelIdentifier WRITE setSelectedModelIdentifier NOTIFY selectedModelChanged)
    Q_PROPERTY(QString loadStateLabel READ loadStateLabel NOTIFY loadStateChanged)
    Q_PROPERTY(QString lastTranscript READ lastTranscriptText NOTIFY lastTranscriptChanged)
    Q_PROPERTY(QString smartPolishStatusLabel READ smartPolishStatusText NOTIFY statusLabelsChanged)
    Q_PROPERTY(bool canOpenAppleIntelligenceSettings READ canOpenAppleIntelligenceSettings NOTIFY statusLabelsChanged)
    Q_PROPERTY(QObject* localLLM READ localLLMObject CONSTANT)

public:
    struct Backends {
        std::unique_ptr<WhisperPipelineLoader> whisper;
        std::unique_ptr<WhisperModelStore> modelFiles;
        std::unique_ptr<platform::SystemSpeechAnalyzer> systemSpeech;
        std::unique_ptr<platform::SystemLanguageModel> systemLanguageModel;
        std::string currentLocale;              // "en_US"
        std::filesystem::path temporaryFolder;  // for the system analyzer's audio file
    };

    // `localModel` is the polisher behind `polisher`, owned by it, for the views; none when a
    // scripted one stands in.
    DictationEngine(Backends backends, std::unique_ptr<PolishBackend> polisher, LocalLLMPolisher* localModel = nullptr,
                    QObject* parent = nullptr);
    ~DictationEngine() override;

    // Set by the one who asked for a transcription once it is no longer wanted: its work still
    // queued is skipped, a running recognition stops, and it fails with ECANCELED.
    using Cancel = std::shared_ptr<std::atomic<bool>>;

    // The text of the utterance, empty when it holds no usable speech; fails when Whisper cannot
    // be loaded (at once while its model downloads) or fails to recognise, and when cancelled.
    // The text is valid UTF-8.
    QCoro::Task<platform::Result<std::string>> transcribe(PcmAudio pcm16, std::int64_t sampleRate,
                                                          DictationEngineMode mode, bool smartPolish,
                                                          Cancel cancel = nullptr);

    bool isEngineReady(DictationEngineMode mode) const;
    // Starts (or confirms) the load of the selected model; returns at once.
    void preloadSelectedModel();

    std::string statusLabel(DictationEngineMode mode) const;
    std::string smartPolishStatusLabel() const;
    bool canOpenAppleIntelligenceSettings() const;

    WhisperModelOption selectedModel() const { return m_selectedModel; }
    // A different model starts its load at once, so what the engine reports is what it uses.
    void setSelectedModel(WhisperModelOption model);
    const WhisperLoadState& loadState() const { return m_loadState; }
    const std::string& lastTranscript() const { return m_lastTranscript; }
    PolishBackend& localLLM() { return *m_localLLM; }
    // The local polisher itself, for views (none when a scripted one stands in).
    LocalLLMPolisher* localLLMPolisher() { return m_localModel; }

    // For views: the same values as Qt strings; modes by their raw names.
    QObject* localLLMObject();
    QString selectedModelIdentifier() const;
    void setSelectedModelIdentifier(const QString& identifier);
    QString loadStateLabel() const;
    QString lastTranscriptText() const;
    QString smartPolishStatusText() const;
    Q_INVOKABLE QString statusLabelText(const QString& mode) const;
    Q_INVOKABLE bool isEngineReadyFor(const QString& mode) const;

Q_SIGNALS:
    void selectedModelChanged();
    void loadStateChanged();
    void lastTranscriptChanged();
    // The polish stage or the model state changed: statusLabel and its kin may read differently.
    void statusLabelsChanged();

private:
    struct LoadTask;
    using PipelineResult = platform::Result<std::shared_ptr<WhisperPipeline>>;

    void setLoadState(WhisperLoadState state);
    void setLastTranscript(std::string text);
    bool systemSpeechAvailable() const;
    bool systemLanguageModelAvailable() const;
    std::string polishSuffix() const;

    QCoro::Task<> runLoad(std::shared_ptr<LoadTask> task, WhisperModelOption option);
    void finishLoad(LoadTask& task, WhisperModelOption option, PipelineResult loaded);
    void showDownloadProgress(WhisperModelOption option, int percent);
    QCoro::Task<PipelineResult> ensureWhisperReady();

    QCoro::Task<platform::Result<std::string>> recognise(std::vector<float> samples, int sampleRate,
                                                         DictationEngineMode mode, Cancel cancel);
    QCoro::Task<platform::Result<std::string>> transcribeWithSystemSpeechAnalyzer(std::vector<float> samples,
                                                                                  int sampleRate, Cancel cancel);
    QCoro::Task<platform::Result<std::string>> transcribeWithWhisper(std::vector<float> samples, int sampleRate,
                                                                     Cancel cancel);
    QCoro::Task<std::string> applySmartPolish(std::string text);
    QCoro::Task<std::string> polishWithSystemLanguageModel(std::string cleaned, std::string deterministic);

    Backends m_backends;
    std::unique_ptr<PolishBackend> m_localLLM;
    LocalLLMPolisher* m_localModel;
    WhisperModelOption m_selectedModel = WhisperModelOption::largeV3Turbo;
    WhisperLoadState m_loadState;
    std::string m_lastTranscript;
    std::shared_ptr<WhisperPipeline> m_whisperPipe;
    std::optional<std::string> m_loadedModelName;
    std::shared_ptr<LoadTask> m_loadingTask;  // the most recent load, finished or not
    SerialQueue m_worker{"dictation"};        // last: its jobs use the fields above until it stops
};

}  // namespace ravu

Q_DECLARE_METATYPE(ravu::WhisperModelOption)
