#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>
#include <filesystem>

#include "companion/voice/WhisperModelOption.h"
#include "platform/PlatformResult.h"

namespace ravu {

// The Whisper model files in the models folder; a missing one is downloaded from the model hub
// on first use. Main thread.
class WhisperModelStore : public QObject {
    Q_OBJECT

public:
    WhisperModelStore(std::filesystem::path modelsFolder, QObject* parent = nullptr);

    std::filesystem::path filePath(WhisperModelOption option) const;

    // The model's file, downloaded first when it is missing.
    QCoro::Task<platform::Result<std::filesystem::path>> ensureFile(WhisperModelOption option);

Q_SIGNALS:
    // While `option`'s file downloads: the share received so far, 0 to 100.
    void downloadProgress(ravu::WhisperModelOption option, int percent);

private:
    std::filesystem::path m_modelsFolder;
};

}  // namespace ravu
