/*
 * Fetches the selected model file and hands it to preloadIfDownloaded once it is on disk. Control
 * runs from downloadAndLoadSelectedModel through startDownload to the downloader, whose two
 * callbacks report progress and the end. m_state and the byte counters carry the outcome, and a
 * failure at any step here becomes the failed state with a message.
 */
#include <algorithm>

#include "companion/voice/models/ModelFileDownloader.h"
#include "companion/voice/polish/LocalLLMPolisher.h"
#include "core/support/XdgFolders.h"

namespace ravu {

void LocalLLMPolisher::stopActiveDownloader() { m_activeDownloader.reset(); }

void LocalLLMPolisher::downloadAndLoadSelectedModel() {
    if (isSelectedModelDownloaded()) {
        // A file that llama.cpp could not read as a model is damaged: fetch it again.
        if (m_state.kind != LocalPolishState::Kind::failed || m_failedLoadPath != modelFilePath()) {
            preloadIfDownloaded();
            return;
        }
        std::error_code ignored;
        // The error-code overload keeps a failed removal from throwing; the download is started
        // either way.
        std::filesystem::remove(modelFilePath(), ignored);
        // The new file takes the same path, so the old mark must not outlive the damaged one.
        m_failedLoadPath.reset();
    }
    startDownload();
}

void LocalLLMPolisher::startDownload() {
    stopActiveDownloader();
    setDownloadCounters(0, expectedBytes(m_selectedModel));
    // Set before the downloader starts, because the progress callback drops reports in any other
    // state.
    setState(LocalPolishState::downloading(0));
    const auto destination = modelFilePath();
    if (const auto error = createFolders(destination.parent_path())) {
        setState(LocalPolishState::failed(error.message()));
        return;
    }
    // Asked after the folder has been created, since the free space is looked up by that folder's
    // path.
    if (const auto refused =
            freeSpaceProblem(m_environment.freeSpace, destination.parent_path(), expectedBytes(m_selectedModel))) {
        setState(LocalPolishState::failed(refused->message));
        return;
    }
    ModelDownloadRequest request{.sourceUrl = downloadUrl(m_selectedModel, m_environment.modelHubBaseUrl),
                                 .destination = destination,
                                 .fallbackExpectedBytes = expectedBytes(m_selectedModel),
                                 .format = {"GGUF", "GGUF model"}};
    m_activeDownloader = std::make_unique<ModelFileDownloader>(
        std::move(request), m_downloadQueue,
        [this](const ModelDownloadProgress& progress) {
            if (m_state.kind != LocalPolishState::Kind::downloading) return;
            setDownloadCounters(progress.bytesWritten, progress.bytesExpected);
            // A fraction of 1.0 is held at 0.99, so the label stops at 99% until finishDownload
            // moves the state on.
            setState(LocalPolishState::downloading(std::clamp(progress.fraction, 0.0, 0.99)));
        },
        [this](const std::optional<ModelDownloadError>& error) {
            finishDownload(error ? std::optional<std::string>(error->message) : std::nullopt);
        });
    m_activeDownloader->start();
}

void LocalLLMPolisher::finishDownload(const std::optional<std::string>& error) {
    // Called from the downloader's own report: it goes once that report has returned.
    m_activeDownloader.release()->deleteLater();
    if (error) {
        setDownloadCounters(0, m_totalDownloadBytes);
        setState(LocalPolishState::failed(*error));
        return;
    }
    setDownloadCounters(m_totalDownloadBytes, m_totalDownloadBytes);
    preloadIfDownloaded();
}

void LocalLLMPolisher::cancelDownload() {
    stopActiveDownloader();
    setDownloadCounters(0, 0);
    // A complete file can already be there, and then it is loaded instead of being reported as not
    // downloaded.
    if (isSelectedModelDownloaded()) {
        preloadIfDownloaded();
    } else {
        setState(LocalPolishState::notDownloaded());
    }
}

}  // namespace ravu
