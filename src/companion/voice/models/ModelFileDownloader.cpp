#include "companion/voice/models/ModelFileDownloader.h"

#include "core/support/SerialQueue.h"
#include "platform/MainThreadRelay.h"

namespace ravu {

// What the queued transfer and the downloader share; the queued task keeps it alive while the
// transfer runs. Reports reach the downloader only while the relay is attached: stop() detaches
// it, so a report is never posted to a downloader that is gone.
struct ModelFileDownloader::Link {
    Link(ModelDownloadRequest request, ModelFileDownloader* receiver)
        : transfer(std::move(request),
                   [this, receiver](const ModelDownloadProgress& progress) {
                       relay.post([receiver, progress] { receiver->deliverProgress(progress); });
                   }),
          relay(receiver) {}

    ModelFileTransfer transfer;
    MainThreadRelay relay;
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
    m_link = std::make_shared<Link>(m_request, this);
    m_transfers.post([link = m_link, receiver = this] {
        const auto outcome = link->transfer.run();
        if (outcome.cancelled) return;
        link->relay.post([receiver, error = outcome.error] { receiver->deliverFinished(error); });
    });
}

void ModelFileDownloader::stop() {
    m_stopped = true;
    if (!m_link) return;
    m_link->relay.detach();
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
