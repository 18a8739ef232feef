#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "companion/voice/models/ModelFileTransfer.h"
#include "companion/voice/whisper/WhisperModelOption.h"
#include "core/support/SerialQueue.h"
#include "platform/PlatformResult.h"

namespace ravu {

class ModelFileDownloader;

// whisper.cpp's model repository on the model hub; a file's address is this plus its name.
std::string whisperModelRepositoryUrl();

// The Whisper model files in the models folder. A missing one is downloaded from the model hub
// on first use (https, into a partial file, kept only with the announced size and the ggml
// magic) when the folder's disk has room for it; asking again while it downloads waits for the
// same download. It also remembers which files failed to load, so that an unchanged one is not
// loaded again. Main thread.
class WhisperModelStore : public QObject {
    Q_OBJECT

public:
    WhisperModelStore(std::filesystem::path modelsFolder, std::string hubBaseUrl = whisperModelRepositoryUrl(),
                      FreeSpaceProbe freeSpace = freeDiskBytes, QObject* parent = nullptr);
    ~WhisperModelStore() override;

    std::filesystem::path filePath(WhisperModelOption option) const;

    // The model's file, downloaded first when it is missing.
    QCoro::Task<platform::Result<std::filesystem::path>> ensureFile(WhisperModelOption option);

    // Removes a file that proved unusable, so that the next use downloads it afresh.
    void discard(WhisperModelOption option);

    // While the model's file downloads: the share received so far, 0 to 99.
    std::optional<int> downloadPercent(WhisperModelOption option) const;

    // The model's file failed to load for a reason of its own (not its content): while the file
    // keeps its size and modification time, failedLoad hands that failure back.
    void rememberFailedLoad(WhisperModelOption option, platform::PlatformError error);
    std::optional<platform::PlatformError> failedLoad(WhisperModelOption option) const;

Q_SIGNALS:
    // While `option`'s file downloads: the share received so far, 0 to 99.
    void downloadProgress(ravu::WhisperModelOption option, int percent);

private:
    struct Download;
    struct FailedLoad;
    std::shared_ptr<Download> startDownload(WhisperModelOption option);

    std::filesystem::path m_modelsFolder;
    std::string m_hubBaseUrl;
    FreeSpaceProbe m_freeSpace;
    std::map<WhisperModelOption, std::shared_ptr<Download>> m_downloads;
    std::map<WhisperModelOption, FailedLoad> m_failedLoads;
    SerialQueue m_transfers{"whisper-models"};  // last: transfers report to the fields above
};

}  // namespace ravu
