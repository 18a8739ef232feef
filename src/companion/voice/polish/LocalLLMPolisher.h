#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "companion/voice/models/ModelFileTransfer.h"
#include "companion/voice/models/ModelHub.h"
#include "companion/voice/polish/ActiveDictationContext.h"
#include "companion/voice/polish/LocalPolishModelOption.h"
#include "companion/voice/polish/LocalPolishState.h"
#include "core/support/SerialQueue.h"

namespace ravu {

class LlamaPolishRuntime;
class ModelFileDownloader;
struct LlamaRuntimeError;
class PreferencesStore;
namespace platform {
class AccessProbe;
class Workspace;
}  // namespace platform

// What the polisher needs of its surroundings; tests give their own.
struct LocalLLMPolisherEnvironment {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    PreferencesStore& preferences;
    platform::Workspace& workspace;  // the frontmost application, for the dictation context
    platform::AccessProbe& access;   // the permission monitor's check, before a window title is read
    std::filesystem::path supportFolder = defaultSupportFolder();
    std::string modelHubBaseUrl = std::string(ravu::modelHubBaseUrl());
    std::uint64_t physicalMemoryBytes = physicalMemory();
    std::optional<int> threadCount{};  // the model's compute threads; absent: as many as suit this computer
    Clock now = std::chrono::steady_clock::now;
    FreeSpaceProbe freeSpace = freeDiskBytes;  // of the models folder, before a download

    // $XDG_DATA_HOME (or ~/.local/share), else the home folder.
    static std::filesystem::path defaultSupportFolder();
    static std::uint64_t physicalMemory();
};

// The optional on-device polish model: the user's choice between two GGUF chat models, its file
// (downloaded with progress when missing), its loading, the personal dictionary and the polish
// of each dictation with timing. Its state label is what the interface shows. Main thread.
class LocalLLMPolisher final : public QObject {
    Q_OBJECT
    Q_PROPERTY(ravu::LocalPolishModelOption selectedModel READ selectedModel WRITE setSelectedModel NOTIFY
                   selectedModelChanged)
    Q_PROPERTY(ravu::LocalPolishState state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString stateLabel READ stateLabel NOTIFY stateChanged)
    Q_PROPERTY(
        QString customDictionary READ customDictionaryText WRITE setCustomDictionaryText NOTIFY customDictionaryChanged)
    Q_PROPERTY(qint64 downloadedBytes READ downloadedBytes NOTIFY downloadProgressChanged)
    Q_PROPERTY(qint64 totalDownloadBytes READ totalDownloadBytes NOTIFY downloadProgressChanged)

public:
    static constexpr std::string_view kSelectedModelKey = "ravu.localPolishModel.v1";
    static constexpr std::string_view kDictionaryFileName = "dictionary.txt";

    using PolishFinished = std::function<void(const std::optional<std::string>&)>;

    // Restores the model choice and the dictionary and, when the chosen model is on disk, starts
    // loading it. Writes neither the choice nor the dictionary.
    explicit LocalLLMPolisher(LocalLLMPolisherEnvironment environment, QObject* parent = nullptr);
    ~LocalLLMPolisher() override;

    // "Ravu/Models" in the support folder, where every model file of the companion lives.
    static std::filesystem::path modelsDirectory(const std::filesystem::path& supportFolder);
    // The model's file (the selected model's without one), whether or not it exists.
    std::filesystem::path modelFilePath(std::optional<LocalPolishModelOption> model = std::nullopt) const;
    bool isSelectedModelDownloaded() const;

    LocalPolishModelOption selectedModel() const { return m_selectedModel; }
    // Every assignment, also of the same model, stores the choice, stops a download and a load
    // under way, and loads the model when its file is present.
    void setSelectedModel(LocalPolishModelOption model);

    const std::string& customDictionary() const { return m_customDictionary; }
    // Stored and written to the dictionary file on every assignment.
    void setCustomDictionary(std::string dictionary);

    const LocalPolishState& state() const { return m_state; }
    QString stateLabel() const { return QString::fromStdString(m_state.label()); }
    qint64 downloadedBytes() const { return m_downloadedBytes; }
    qint64 totalDownloadBytes() const { return m_totalDownloadBytes; }
    // Of the last request the model answered (usable or not); absent until then.
    std::optional<std::int64_t> lastPolishDurationMs() const { return m_lastPolishDurationMs; }

    // Loads the selected model when its file is present and it is not the ready one already.
    void preloadIfDownloaded();
    // Loads the selected model when present, else downloads it and then loads it. After a load
    // that found the file on disk no model, the file is deleted and downloaded again.
    Q_INVOKABLE void downloadAndLoadSelectedModel();
    Q_INVOKABLE void cancelDownload();

    // The context of a dictation now: frontmost application, its window title while input access
    // is granted, and the personal dictionary.
    ActiveDictationContext captureDictationContext() const;

    // The polished text, or nothing when the model is not ready, gave no usable answer or failed;
    // the caller then cleans the text its own way. `finished` runs on the main thread, at once
    // when the model is not ready.
    void polish(std::string transcript, std::optional<ActiveDictationContext> overrideContext, PolishFinished finished);

    // Stops loading and downloading, then frees the model and the llama backend; `finished` runs
    // on the main thread once that is done. State and counters stay as they are.
    void shutdown(std::function<void()> finished);

Q_SIGNALS:
    void selectedModelChanged();
    void stateChanged();
    void customDictionaryChanged();
    void downloadProgressChanged();

private:
    QString customDictionaryText() const { return QString::fromStdString(m_customDictionary); }
    void setCustomDictionaryText(const QString& text) { setCustomDictionary(text.toStdString()); }

    std::filesystem::path dictionaryFilePath() const;
    void restoreDictionary();
    void saveDictionary() const;
    void setState(LocalPolishState state);
    void setDownloadCounters(std::int64_t downloaded, std::int64_t total);
    void stopActiveDownloader();
    void startDownload();
    void finishLoad(std::uint64_t generation, LocalPolishModelOption model, const std::filesystem::path& path,
                    const std::optional<LlamaRuntimeError>& error);
    void finishDownload(const std::optional<std::string>& error);
    // `text` is the model's usable answer; `failure` the runtime's error, when it failed.
    void finishPolish(std::chrono::steady_clock::time_point start, const std::optional<std::string>& text,
                      const std::optional<std::string>& failure, const PolishFinished& finished);

    LocalLLMPolisherEnvironment m_environment;
    LocalPolishModelOption m_selectedModel;
    std::string m_customDictionary;
    LocalPolishState m_state;
    std::int64_t m_downloadedBytes = 0;
    std::int64_t m_totalDownloadBytes = 0;
    std::optional<std::int64_t> m_lastPolishDurationMs;
    // Each started load takes the next number; a finished load counts only while its number is
    // the latest, so a model change or a newer load cancels it.
    std::uint64_t m_loadGeneration = 0;
    std::optional<std::filesystem::path> m_failedLoadPath;  // the file whose last load failed
    SerialQueue m_downloadQueue{"llm.download"};            // before the downloader: outlives its transfer
    std::unique_ptr<ModelFileDownloader> m_activeDownloader;
    // Last: destroyed first, finishing its queued work while the rest still exists. Its
    // completions are posted to this object, which drops those still pending when it goes.
    std::unique_ptr<LlamaPolishRuntime> m_runtime;
};

}  // namespace ravu

Q_DECLARE_METATYPE(ravu::LocalPolishModelOption)
