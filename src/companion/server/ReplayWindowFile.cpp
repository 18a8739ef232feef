#include "companion/server/ReplayWindowFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "core/support/AtomicFile.h"
#include "core/support/Sha256.h"

namespace ravu {
namespace {

constexpr std::string_view kMagic = "RAVURPW1";
constexpr std::string_view kFingerprintLabel = "ravu-replay-window-v1";
constexpr std::size_t kHeaderLength = kMagic.size() + std::tuple_size_v<ReplayWindowFile::Fingerprint>;
constexpr std::size_t kRecordLength = NonceReplayGuard::kNonceLength;

std::string headerFor(const ReplayWindowFile::Fingerprint& fingerprint) {
    std::string header(kMagic);
    header.append(fingerprint.begin(), fingerprint.end());
    return header;
}

std::error_code lastError() { return {errno, std::generic_category()}; }

class OpenFile {
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    ~OpenFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

bool startsWithHeader(int fd, const std::string& header) {
    std::string found(header.size(), '\0');
    return ::pread(fd, found.data(), found.size(), 0) == static_cast<ssize_t>(found.size()) && found == header;
}

std::error_code writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? lastError() : std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

ReplayWindowFile::Fingerprint ReplayWindowFile::fingerprintOf(ByteView secret) {
    Bytes input(kFingerprintLabel.begin(), kFingerprintLabel.end());
    input.insert(input.end(), secret.begin(), secret.end());
    return sha256(input);
}

ReplayWindowFile::ReplayWindowFile(std::filesystem::path path, std::size_t capacity)
    : m_path(std::move(path)), m_capacity(capacity) {}

std::vector<NonceReplayGuard::Nonce> ReplayWindowFile::load(const Fingerprint& fingerprint) const {
    const auto text = readWholeFile(m_path);
    const std::string header = headerFor(fingerprint);
    if (!text || text->size() < header.size() || std::string_view(*text).substr(0, header.size()) != header) return {};
    const std::size_t records = (text->size() - header.size()) / kRecordLength;
    const std::size_t kept = std::min(records, m_capacity);
    std::vector<NonceReplayGuard::Nonce> nonces(kept);
    const char* first = text->data() + header.size() + (records - kept) * kRecordLength;
    for (std::size_t i = 0; i < kept; ++i) std::copy_n(first + i * kRecordLength, kRecordLength, nonces[i].begin());
    return nonces;
}

std::error_code ReplayWindowFile::append(const Fingerprint& fingerprint,
                                         const std::vector<NonceReplayGuard::Nonce>& nonces) {
    if (nonces.empty()) return {};
    const std::string header = headerFor(fingerprint);
    OpenFile file(openForAppending(fingerprint));
    if (file.fd() < 0) return lastError();
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0) return lastError();
    const auto size = static_cast<std::size_t>(status.st_size);
    const std::size_t records = (size - header.size()) / kRecordLength;
    const std::size_t whole = header.size() + records * kRecordLength;
    // A record cut short by a crash would shift every one after it.
    if (size != whole && ::ftruncate(file.fd(), static_cast<off_t>(whole)) != 0) return lastError();

    std::string bytes;
    bytes.reserve(nonces.size() * kRecordLength);
    for (const auto& nonce : nonces) bytes.append(nonce.begin(), nonce.end());
    if (const auto error = writeAll(file.fd(), bytes)) return error;
    if (::fdatasync(file.fd()) != 0) return lastError();
    if (records + nonces.size() > 2 * m_capacity) return compact(fingerprint);
    return {};
}

// Missing, damaged or from another secret: started afresh, with the header alone.
int ReplayWindowFile::openForAppending(const Fingerprint& fingerprint) const {
    const std::string header = headerFor(fingerprint);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(m_path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 && startsWithHeader(fd, header)) return fd;
        if (fd >= 0) ::close(fd);
        if (fd < 0 && errno != ENOENT) return -1;
        if (const auto error = startAfresh(fingerprint)) {
            errno = error.value();
            return -1;
        }
    }
    errno = EIO;
    return -1;
}

std::error_code ReplayWindowFile::remove() {
    std::error_code error;
    std::filesystem::remove(m_path, error);
    return error;
}

std::error_code ReplayWindowFile::startAfresh(const Fingerprint& fingerprint) const {
    return writeFileAtomically(m_path, headerFor(fingerprint), 0600);
}

std::error_code ReplayWindowFile::compact(const Fingerprint& fingerprint) const {
    std::string contents = headerFor(fingerprint);
    for (const auto& nonce : load(fingerprint)) contents.append(nonce.begin(), nonce.end());
    return writeFileAtomically(m_path, contents, 0600);
}

}  // namespace ravu
