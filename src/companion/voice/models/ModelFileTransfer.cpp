/*
 * Fetches one model file over HTTP into a partial file beside its destination and moves it into
 * place once the checks have passed. run() vets the address, opens the file and hands a Body to
 * download(), which configures libcurl and waits for the transfer. Meanwhile libcurl calls
 * receive() for data and watchActivity() for silence; both can stop the transfer and leave the
 * reason in Body. Afterwards those reasons are read before libcurl's own result, because a stopped
 * callback gives libcurl only a generic code. An abort outranks any error and is asked for again
 * after each long step.
 */
#include "companion/voice/models/ModelFileTransfer.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "transfer/CurlTransfer.h"

namespace ravu {
namespace {

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Carries no error, just like a success, so a caller has to look at cancelled before it takes a
// missing error for a finished file.
constexpr ModelDownloadOutcome kCancelled{true, std::nullopt};

ModelDownloadOutcome failed(ModelDownloadError error) { return {false, std::move(error)}; }

bool isSuccessStatus(long status) { return status >= 200 && status <= 299; }

ModelDownloadError httpError(long status) {
    return {static_cast<int>(status), "Download failed (HTTP " + std::to_string(status) + ")"};
}

ModelDownloadError systemError(int error, const std::string& what) {
    return {error, what + ": " + std::generic_category().message(error)};
}

// "1.9 GB", "420.5 MB": decimal units, as file managers show sizes.
std::string shownSize(std::int64_t bytes) {
    // The unit changes at exactly 1'000'000'000 bytes. The margin alone, 268'435'456 bytes, reads
    // "268.4 MB".
    const bool gigabytes = bytes >= 1'000'000'000;
    const double value = static_cast<double>(bytes) / (gigabytes ? 1e9 : 1e6);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, gigabytes ? "GB" : "MB");
    return text;
}

}  // namespace

std::optional<std::int64_t> freeDiskBytes(const std::filesystem::path& folder) {
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0) return std::nullopt;
    // f_bavail counts the blocks open to unprivileged processes, in units of f_frsize. Both are
    // widened before the multiplication so that the product is not computed in a narrower type.
    return static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
}

std::optional<ModelDownloadError> freeSpaceProblem(const FreeSpaceProbe& freeSpace, const std::filesystem::path& folder,
                                                   std::int64_t expectedBytes) {
    const std::optional<std::int64_t> free = freeSpace(folder);
    if (!free) return std::nullopt;  // the download itself will tell
    // A negative size counts as zero, so the margin is still asked for. For 1'000'000'000 expected
    // bytes the need is 1'268'435'456, shown as "1.3 GB".
    const std::int64_t needed = std::max<std::int64_t>(expectedBytes, 0) + kFreeSpaceMarginBytes;
    if (*free >= needed) return std::nullopt;
    return ModelDownloadError{ENOSPC, "Not enough free disk space for the download: it needs " + shownSize(needed) +
                                          ", and " + shownSize(*free) + " are free in " + folder.string() + "."};
}

// Worker-thread state of one running transfer.
struct ModelFileTransfer::Body {
    // The silence is measured from here, before the connection exists, so a server that never
    // answers also runs into the timeout.
    Body(ModelFileTransfer& owner, CURL* easy, File file)
        : owner(owner),
          easy(easy),
          file(std::move(file)),
          throttle(owner.m_request.fallbackExpectedBytes),
          lastActivity(owner.m_request.clock()) {}

    ModelFileTransfer& owner;
    // Borrowed: run() owns the handle and declares it before the Body, so it outlives this
    // pointer.
    CURL* easy;
    File file;
    ModelDownloadProgressThrottle throttle;
    std::int64_t written = 0;
    std::string head;  // the first bytes, until the magic could be compared
    // Set by receive() just before it stops the transfer, like notAModel and writeError below;
    // check() turns them into messages.
    std::optional<long> refusedStatus;
    curl_off_t lastReceived = 0;
    std::chrono::steady_clock::time_point lastActivity;
    bool stalled = false;
    bool notAModel = false;
    int writeError = 0;

    // Stays at -1 while the server has announced no length.
    std::int64_t announcedBytes() const {
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return static_cast<std::int64_t>(length);
    }

    std::optional<ModelDownloadError> check(CURLcode result) const;
    static std::size_t receive(char* data, std::size_t size, std::size_t count, void* body);
    static int watchActivity(void* body, curl_off_t, curl_off_t received, curl_off_t, curl_off_t);
};

std::filesystem::path partialDownloadPath(const std::filesystem::path& destination) {
    auto path = destination;
    // Appends to the name without a separator: "model.gguf" becomes "model.gguf.part". Staying in
    // the same folder keeps the final rename within one file system.
    path += ".part";
    return path;
}

ModelFileTransfer::ModelFileTransfer(ModelDownloadRequest request, ProgressSink onProgress)
    : m_request(std::move(request)),
      m_onProgress(std::move(onProgress)),
      m_transfer(std::make_unique<AbortableTransfer>()) {
    initialiseCurlOnce();
}

// Defined here because unique_ptr needs the complete AbortableTransfer to delete it, and the
// header only declares that class.
ModelFileTransfer::~ModelFileTransfer() = default;

void ModelFileTransfer::abort() { m_transfer->abort(); }

ModelDownloadOutcome ModelFileTransfer::run() {
    const auto part = partialDownloadPath(m_request.destination);
    // An abort that came before the start leaves no file behind, as nothing has been opened yet.
    if (m_transfer->aborted()) return kCancelled;
    if (!isPermittedTransferUrl(m_request.sourceUrl)) {
        return failed(ModelDownloadError{CURLE_UNSUPPORTED_PROTOCOL, "Download refused: the address is not https"});
    }
    CurlEasyHandle easy(curl_easy_init());
    // "w" empties a partial file left from an earlier run, so a download starts from byte zero;
    // "e" keeps the descriptor from being inherited by programs this process executes.
    File file(std::fopen(part.c_str(), "wbe"));
    if (!easy || !file) return failed(systemError(errno, "Could not create " + part.filename().string()));

    Body body(*this, easy.get(), std::move(file));
    auto error = download(body);
    std::error_code ignored;
    // Asked before the error is looked at: an abort during the last moments discards even a
    // complete file.
    if (m_transfer->aborted()) {
        std::filesystem::remove(part, ignored);
        return kCancelled;
    }
    if (!error) {
        // The file is still open in body, which POSIX allows for a rename, and download() has
        // already flushed it. An existing destination is replaced in one step and stays untouched
        // on every failure before this.
        std::filesystem::rename(part, m_request.destination, ignored);
        if (ignored) error = systemError(ignored.value(), "Could not move the model into place");
    }
    if (error) std::filesystem::remove(part, ignored);
    return {false, error};
}

std::optional<ModelDownloadError> ModelFileTransfer::download(Body& body) {
    CURL* easy = body.easy;
    // Zeroed so that an empty first character tells below that libcurl left no detailed text.
    char errorText[CURL_ERROR_SIZE] = {};
    const auto quietSeconds =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(m_request.inactivityTimeout).count());
    curl_easy_setopt(easy, CURLOPT_URL, m_request.sourceUrl.c_str());
    // The first address may be plain http because run() has already vetted it. A redirect may lead
    // to https only; libcurl ends any other with CURLE_UNSUPPORTED_PROTOCOL, which gets its own
    // message below.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for its timeouts, which would disturb the other threads of
    // the process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // No connect timeout of libcurl's: the activity watch, which libcurl also calls while it
    // connects and shakes hands, gives up on a silent server by the request's clock.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Body::watchActivity);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &body);
    // Loopback hosts are reached directly even when the environment names a proxy.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Body::receive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);

    const CURLcode result = m_transfer->run(easy);
    // The missing error is not taken for success: run() asks aborted() again before it renames
    // anything.
    if (m_transfer->aborted()) return std::nullopt;
    if (auto error = body.check(result)) return error;
    if (body.stalled) {
        return ModelDownloadError{CURLE_OPERATION_TIMEDOUT, "Download stalled: no data for " + quietSeconds + " s"};
    }
    if (result != CURLE_OK) {
        if (result == CURLE_UNSUPPORTED_PROTOCOL) {
            return ModelDownloadError{result, "Download refused: redirected to an address that is not https"};
        }
        return ModelDownloadError{result, errorText[0] != '\0' ? errorText : curl_easy_strerror(result)};
    }
    // fflush hands the buffered bytes to the system and fsync puts them on the disk, in that order
    // and before the rename, so the final name does not come to stand for data that was never
    // stored. A full disk may show up only here.
    if (std::fflush(body.file.get()) != 0 || ::fsync(::fileno(body.file.get())) != 0) {
        return systemError(errno, "Could not write the model");
    }
    return std::nullopt;
}

// What the received body says, before libcurl's own result: a refused status, a file of the
// wrong kind, a failed write or a size other than the expected one.
std::optional<ModelDownloadError> ModelFileTransfer::Body::check(CURLcode result) const {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (refusedStatus) return httpError(*refusedStatus);
    // Catches a refusal without a body, such as an empty 404, for which receive() was never
    // called.
    if (result == CURLE_OK && !isSuccessStatus(status)) return httpError(status);
    if (writeError != 0) return systemError(writeError, "Could not write the model");
    const auto& request = owner.m_request;
    // A body that ended inside the magic matched as far as it went: "GGU" gives a head of 3 bytes
    // against 4. This counts only for a completed transfer, since a broken one may have been the
    // right file.
    if (notAModel || (result == CURLE_OK && head.size() < request.format.magic.size())) {
        return ModelDownloadError{0, "The downloaded file is not a " + request.format.description};
    }
    // Other failures, a stall among them, go back to download() for their message. A partial file
    // stays here because the byte counts below say more than libcurl's text.
    if (result != CURLE_OK && result != CURLE_PARTIAL_FILE) return std::nullopt;
    const std::int64_t announced = announcedBytes();
    // An announced length of 0 or -1 is no use as a target. With -1, a fallback of 1000 and 900
    // bytes written, the message says "received 900 of 1000 bytes".
    const std::int64_t expected = announced >= 1 ? announced : request.fallbackExpectedBytes;
    if (written != expected) {
        return ModelDownloadError{result, "Download incomplete: received " + std::to_string(written) + " of " +
                                              std::to_string(expected) + " bytes"};
    }
    return std::nullopt;
}

// Called at least once a second while the transfer waits, so a silent server is noticed in time.
int ModelFileTransfer::Body::watchActivity(void* opaque, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& body = *static_cast<Body*>(opaque);
    const auto now = body.owner.m_request.clock();
    // Any change counts as activity, even a counter that starts again from a lower value.
    if (received != body.lastReceived) {
        body.lastReceived = received;
        body.lastActivity = now;
        return 0;
    }
    if (now - body.lastActivity < body.owner.m_request.inactivityTimeout) return 0;
    // Recorded because libcurl will only report that a callback aborted the transfer.
    body.stalled = true;
    return 1;  // aborts the transfer
}

// Returning anything but the full length makes libcurl stop, so each early exit notes its reason
// first and returns 0.
std::size_t ModelFileTransfer::Body::receive(char* data, std::size_t size, std::size_t count, void* opaque) {
    auto& body = *static_cast<Body*>(opaque);
    const std::size_t length = size * count;
    // True for the first data alone: from then on either head or written is no longer empty.
    if (body.written == 0 && body.head.empty()) {
        long status = 0;
        curl_easy_getinfo(body.easy, CURLINFO_RESPONSE_CODE, &status);
        // An error page is not kept, however long it is.
        if (!isSuccessStatus(status)) {
            body.refusedStatus = status;
            return 0;
        }
    }
    const auto& magic = body.owner.m_request.format.magic;
    // The magic may arrive in pieces. With "GGUF" and a first chunk "GG", two bytes are compared
    // now and the next chunk supplies the other two. The comparison comes before the write, so a
    // chunk that differs is not stored.
    if (body.head.size() < magic.size()) {
        body.head.append(data, std::min(length, magic.size() - body.head.size()));
        if (body.head.compare(0, body.head.size(), magic, 0, body.head.size()) != 0) {
            body.notAModel = true;  // no need to fetch gigabytes of something else
            return 0;
        }
    }
    if (std::fwrite(data, 1, length, body.file.get()) != length) {
        // A short write may leave errno at 0, which here would mean that nothing failed.
        body.writeError = errno != 0 ? errno : EIO;
        return 0;
    }
    body.written += static_cast<std::int64_t>(length);
    // The throttle decides when a report is due, by its own clock rather than the request's, which
    // measures silence. The sink may be empty and runs inside this callback, so a slow one holds
    // up the transfer.
    if (const auto progress =
            body.throttle.report(ModelDownloadProgressThrottle::Clock::now(), body.written, body.announcedBytes())) {
        if (body.owner.m_onProgress) body.owner.m_onProgress(*progress);
    }
    return length;
}

}  // namespace ravu
