#include "companion/voice/ModelFileDownloader.h"

#include <mutex>

#include "core/support/SerialQueue.h"

namespace ravu {

// What the queued transfer and the downloader share; the queued task keeps it alive while the
// transfer runs. Reports reach the downloader only while it still takes them: stop() closes that
// door under the lock, so a report is never posted to a downloader that is gone.
struct ModelFileDownloader::Link {
    explicit Link(ModelDownloadRequest request)
        : transfer(std::move(request), [this](const ModelDownloadProgress& progress) {
              post([progress](ModelFileDownloader& downloader) { downloader.deliverProgress(progress); });
          }) {}

    template <typename Report>
    void post(Report report) {
        std::lock_guard lock(mutex);
        if (receiver == nullptr) return;
        // Qt drops the call if the receiver is destroyed before it runs.
        QMetaObject::invokeMethod(
            receiver, [receiver = receiver, report = std::move(report)] { report(*receiver); }, Qt::QueuedConnection);
    }

    ModelFileTransfer transfer;
    std::mutex mutex;
    ModelFileDownloader* receiver = nullptr;  // guarded by mutex
};

ModelFileDownloader::ModelFileDownloader(ModelDownloadRequest request, SerialQueue& transfers,
                                         ProgressHandler onProgress, FinishedHandler onFinished, QObject* parent)
    : QObject(parent),
      m_request(std::move(request)),
      m_transfers(transfers),
      m_onProgress(std::move(onProgress)),
      m_onFinished(std::move(onFinished)) {}

ModelFileDownloader::~ModelFileDownloader() { stop(); }

void ModelFileDownloader::start() {
    if (m_started || m_stopped) return;
    m_started = true;
    m_link = std::make_shared<Link>(m_request);
    m_link->receiver = this;
    m_transfers.post([link = m_link] {
        const auto outcome = link->transfer.run();
        if (outcome.cancelled) return;
        link->post([error = outcome.error](ModelFileDownloader& downloader) { downloader.deliverFinished(error); });
    });
}

void ModelFileDownloader::stop() {
    m_stopped = true;
    if (!m_link) return;
    {
        std::lock_guard lock(m_link->mutex);
        m_link->receiver = nullptr;
    }
    m_link->transfer.abort();
}

// The handlers run from a copy: they may destroy this downloader.
void ModelFileDownloader::deliverProgress(const ModelDownloadProgress& progress) {
    if (m_stopped || !m_onProgress) return;
    const auto handler = m_onProgress;
    handler(progress);
}

void ModelFileDownloader::deliverFinished(const std::optional<ModelDownloadError>& error) {
    if (m_stopped) return;
    m_stopped = true;  // one completion, and no progress after it
    if (!m_onFinished) return;
    const auto handler = m_onFinished;
    handler(error);
}

}  // namespace ravu
