#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "companion/voice/models/ModelFileTransfer.h"

namespace ravu {

class SerialQueue;

// Downloads one model file on a transfer queue and reports on the thread it lives on (the GUI
// thread): progress at most every 0.15 s, then exactly one completion, unless it was stopped.
// Transfers of one queue run one at a time, so a stopped transfer has removed its partial file
// before the next download of the same file starts writing it.
class ModelFileDownloader final : public QObject {
    Q_OBJECT

public:
    using ProgressHandler = std::function<void(const ModelDownloadProgress&)>;
    // Empty: the file is in place.
    using FinishedHandler = std::function<void(const std::optional<ModelDownloadError>&)>;

    ModelFileDownloader(ModelDownloadRequest request, SerialQueue& transfers, ProgressHandler onProgress,
                        FinishedHandler onFinished, QObject* parent = nullptr);
    ~ModelFileDownloader() override;  // stop()

    ModelFileDownloader(const ModelFileDownloader&) = delete;
    ModelFileDownloader& operator=(const ModelFileDownloader&) = delete;

    const ModelDownloadRequest& request() const { return m_request; }

    // Queues the transfer; a second call does nothing.
    void start();
    // Aborts the transfer, which then removes its partial file. From here on nothing is reported,
    // not even reports already on their way.
    void stop();

private:
    struct Link;
    void deliverProgress(const ModelDownloadProgress& progress);
    void deliverFinished(const std::optional<ModelDownloadError>& error);

    ModelDownloadRequest m_request;
    SerialQueue& m_transfers;
    ProgressHandler m_onProgress;
    FinishedHandler m_onFinished;
    std::shared_ptr<Link> m_link;  // shared with the queued transfer
    bool m_started = false;
    bool m_stopped = false;
};

}  // namespace ravu
