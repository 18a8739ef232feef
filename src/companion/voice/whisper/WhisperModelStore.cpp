/*
 * Hands out the path of a model file, fetching the file first when it is missing, and keeps a
 * record of loads that failed. ensureFile either returns at once, joins the entry in m_downloads
 * or has startDownload make one, then waits on that entry's future. The downloader's handlers
 * update the entry, and the last one takes it out of the map, records any error and wakes the
 * waiters. Failed loads are kept apart in m_failedLoads and count only while the file's size and
 * modification time still match.
 */
#include "companion/voice/whisper/WhisperModelStore.h"

#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QPromise>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>
#include <utility>

#include "companion/voice/models/ModelFileDownloader.h"
#include "companion/voice/models/ModelHub.h"
#include "companion/voice/whisper/WhisperModelFile.h"
#include "core/support/XdgFolders.h"

namespace ravu {
namespace {

constexpr int kHighestProgressPercent = 99;  // 100 only once the file is in place and loading

int percentOf(double fraction) {
    // Rounding alone could show 100 too early: 0.996 rounds to 100 and is held at 99.
    return std::clamp(static_cast<int>(std::lround(fraction * 100)), 0, kHighestProgressPercent);
}

}  // namespace

std::string whisperModelRepositoryUrl() {
    return std::string(modelHubBaseUrl()) + "/ggerganov/whisper.cpp/resolve/main/";
}

// One download under way; everyone who asks for the file meanwhile waits on `finished`.
struct WhisperModelStore::Download {
    Download() { promise.start(); }

    QPromise<void> promise;
    // Taken from `promise`, so it must stay declared after it.
    QFuture<void> finished = promise.future();
    std::unique_ptr<ModelFileDownloader> downloader;
    std::optional<platform::PlatformError> error;  // set when it failed
    int percent = 0;
};

// A file that failed to load, as it was then.
struct WhisperModelStore::FailedLoad {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    platform::PlatformError error;
};

namespace {

// The size and modification time of `file`, the signs of a file replaced or changed.
std::optional<std::pair<std::uintmax_t, std::filesystem::file_time_type>> fileStamp(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) return std::nullopt;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    return std::pair{size, modified};
}

}  // namespace

WhisperModelStore::WhisperModelStore(std::filesystem::path modelsFolder, std::string hubBaseUrl,
                                     FreeSpaceProbe freeSpace, QObject* parent)
    : QObject(parent),
      m_modelsFolder(std::move(modelsFolder)),
      m_hubBaseUrl(std::move(hubBaseUrl)),
      m_freeSpace(std::move(freeSpace)) {}

// Ends the wait of everyone still in ensureFile with ECANCELED. The error is set before finish()
// because a waiter reads it once it resumes. Waiters share ownership of the Download, so it
// outlives the map.
WhisperModelStore::~WhisperModelStore() {
    for (auto& [option, download] : m_downloads) {
        download->downloader->stop();
        download->error = platform::PlatformError{ECANCELED, "The download of the speech model was stopped."};
        download->promise.finish();
    }
}

std::filesystem::path WhisperModelStore::filePath(WhisperModelOption option) const {
    return m_modelsFolder / std::string(modelFile(option).fileName);
}

QCoro::Task<platform::Result<std::filesystem::path>> WhisperModelStore::ensureFile(WhisperModelOption option) {
    std::filesystem::path path = filePath(option);
    std::error_code error;
    // Presence is enough here; the content is not looked at.
    if (std::filesystem::is_regular_file(path, error)) co_return path;
    if ((error = createFolders(m_modelsFolder))) co_return platform::PlatformError{error.value(), error.message()};
    auto found = m_downloads.find(option);
    // Room is checked only for a new download; one under way is joined without asking. Nothing
    // suspends between the lookup and startDownload, so two callers cannot both start the same
    // file.
    if (found == m_downloads.end()) {
        if (const auto refused = freeSpaceProblem(m_freeSpace, m_modelsFolder, modelFile(option).expectedBytes)) {
            co_return platform::PlatformError{refused->code, refused->message};
        }
    }
    const std::shared_ptr<Download> download = found != m_downloads.end() ? found->second : startDownload(option);
    co_await download->finished;
    // From here on only `download` and `path`, both held by the coroutine, are used, so a waiter
    // can still resume after the destructor has ended its wait.
    if (download->error) co_return platform::PlatformError(*download->error);
    co_return path;
}

std::shared_ptr<WhisperModelStore::Download> WhisperModelStore::startDownload(WhisperModelOption option) {
    const WhisperModelFile file = modelFile(option);
    ModelDownloadRequest request{
        .sourceUrl = m_hubBaseUrl + std::string(file.fileName),
        .destination = filePath(option),
        .fallbackExpectedBytes = file.expectedBytes,
        .format = {.magic = std::string(kWhisperModelMagic), .description = "ggml Whisper model"},
    };
    auto download = std::make_shared<Download>();
    // The handler gets a raw pointer: the Download owns the downloader that is given this handler,
    // and a shared pointer would close an ownership cycle.
    const auto onProgress = [this, option, download = download.get()](const ModelDownloadProgress& progress) {
        download->percent = percentOf(progress.fraction);
        Q_EMIT downloadProgress(option, download->percent);
    };
    const auto onFinished = [this, option](const std::optional<ModelDownloadError>& failure) {
        // Taking the entry out first lets a later ensureFile start afresh, while `done` keeps the
        // Download alive to the end of the handler.
        const auto done = m_downloads.extract(option);
        Download& finished = *done.mapped();
        if (failure) finished.error = platform::PlatformError{failure->code, failure->message};
        finished.promise.finish();
        finished.downloader.release()->deleteLater();  // this handler runs inside it
    };
    download->downloader =
        std::make_unique<ModelFileDownloader>(std::move(request), m_transfers, onProgress, onFinished);
    // The entry must be in the map before start(), since onFinished extracts it from there.
    m_downloads.emplace(option, download);
    download->downloader->start();
    return download;
}

void WhisperModelStore::discard(WhisperModelOption option) {
    std::error_code ignored;
    std::filesystem::remove(filePath(option), ignored);
    // The record goes with the file, so a fresh copy starts with no failure against it.
    m_failedLoads.erase(option);
}

std::optional<int> WhisperModelStore::downloadPercent(WhisperModelOption option) const {
    const auto found = m_downloads.find(option);
    if (found == m_downloads.end()) return std::nullopt;
    return found->second->percent;
}

void WhisperModelStore::rememberFailedLoad(WhisperModelOption option, platform::PlatformError error) {
    const auto stamp = fileStamp(filePath(option));
    // Without a stamp there is nothing to compare later, so the failure is not kept.
    if (!stamp) return;
    m_failedLoads.insert_or_assign(option, FailedLoad{stamp->first, stamp->second, std::move(error)});
}

std::optional<platform::PlatformError> WhisperModelStore::failedLoad(WhisperModelOption option) const {
    const auto found = m_failedLoads.find(option);
    if (found == m_failedLoads.end()) return std::nullopt;
    const auto stamp = fileStamp(filePath(option));
    // A record that no longer matches is passed over, not erased; it stays until discard or the
    // next remembered failure replaces it.
    if (!stamp || stamp->first != found->second.size || stamp->second != found->second.modified) return std::nullopt;
    return found->second.error;
}

}  // namespace ravu
