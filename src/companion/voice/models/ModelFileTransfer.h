#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "companion/voice/models/ModelDownloadProgress.h"

namespace ravu {

class AbortableTransfer;

// What a model file must start with, and how messages name such a file.
struct ModelFileFormat {
    std::string magic;        // the first bytes of every valid file, e.g. "GGUF"
    std::string description;  // e.g. "GGUF model"
};

struct ModelDownloadRequest {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kDefaultInactivityTimeout{60'000};

    std::string sourceUrl;                   // https, or http to a loopback host
    std::filesystem::path destination;       // its folder must exist
    std::int64_t fallbackExpectedBytes = 0;  // the size when the server announces none
    ModelFileFormat format;
    // A transfer that receives no byte for this long fails (checked about once a second); a slow
    // link that keeps sending still finishes, however long it takes.
    std::chrono::milliseconds inactivityTimeout = kDefaultInactivityTimeout;
    Clock clock = std::chrono::steady_clock::now;  // measures that silence, on the transfer's thread
};

struct ModelDownloadError {
    int code = 0;  // the HTTP status for refused requests, else libcurl's or the system's code
    std::string message;
    friend bool operator==(const ModelDownloadError&, const ModelDownloadError&) = default;
};

// Success (the file is in place), a failure to report, or a cancellation (nothing to report).
struct ModelDownloadOutcome {
    bool cancelled = false;
    std::optional<ModelDownloadError> error;
};

// The path the body is written to until it has passed every check.
std::filesystem::path partialDownloadPath(const std::filesystem::path& destination);

// Room left on a disk beside a finished model, so that a download never fills it.
inline constexpr std::int64_t kFreeSpaceMarginBytes = 256 * 1024 * 1024;

// The bytes free to this process on the disk of `folder`; nothing when that cannot be told.
using FreeSpaceProbe = std::function<std::optional<std::int64_t>(const std::filesystem::path& folder)>;
std::optional<std::int64_t> freeDiskBytes(const std::filesystem::path& folder);

// Why a file of `expectedBytes` should not be downloaded into `folder` (an existing one): its
// disk has less free space than that plus the margin. The message names the size needed.
std::optional<ModelDownloadError> freeSpaceProblem(const FreeSpaceProbe& freeSpace, const std::filesystem::path& folder,
                                                   std::int64_t expectedBytes);

// One download, run to its end on the calling thread. The body goes to "<destination>.part" and
// replaces `destination` only when its size is the announced one (else the fallback size) and it
// starts with the format's magic; on every other outcome the partial file is removed. TLS is
// verified and redirects are followed only to https addresses.
class ModelFileTransfer {
public:
    using ProgressSink = std::function<void(const ModelDownloadProgress&)>;

    ModelFileTransfer(ModelDownloadRequest request, ProgressSink onProgress);
    ~ModelFileTransfer();

    ModelDownloadOutcome run();
    void abort();  // from any thread

private:
    struct Body;
    std::optional<ModelDownloadError> download(Body& body);

    ModelDownloadRequest m_request;
    ProgressSink m_onProgress;
    std::unique_ptr<AbortableTransfer> m_transfer;
};

}  // namespace ravu
