/*
 * A non-blocking lock on a file beside the socket decides which launch is first. claim() takes the
 * lock and starts listening, or, when the lock is held, connects to the socket and sends the
 * command. In the first instance acceptPending() runs from the event loop, checks each peer,
 * gathers its bytes and emits reopenRequested() on an exact match. The lock is held as long as the
 * object lives.
 */
#include "companion/ui/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/support/XdgFolders.h"

namespace ravu::ui {
namespace {

constexpr const char* kSocketName = "com.ravu.companion.instance";
// Bounds what one client can make us keep: the 7 bytes of "reopen\n" fit, and 16 bytes without a
// newline end the connection.
constexpr qsizetype kLongestCommand = 16;
constexpr std::chrono::milliseconds kCommandWait{2000};
// The first instance may hold the lock a moment before it listens.
constexpr int kConnectAttempts = 40;
// 40 attempts with 50 ms after each failure make a later launch wait about 2 seconds before giving
// up.
constexpr std::chrono::milliseconds kConnectPause{50};

// The kernel supplies the peer's user id, so nothing the client sends affects it; a failed query
// counts as a stranger.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    const int descriptor = static_cast<int>(socket.socketDescriptor());
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == getuid();
}

// Plain blocking POSIX calls: this runs in a launch that is about to exit, before any event loop.
bool sendReopen(const std::filesystem::path& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    // The size must be strictly smaller, because the copy below includes the terminating zero.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        // Each attempt needs a new socket: POSIX leaves the state of one unspecified after a
        // failed connect().
        const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (descriptor < 0) return false;
        if (connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const std::size_t length = std::strlen(SingleInstance::kReopenCommand);
            const bool sent =
                send(descriptor, SingleInstance::kReopenCommand, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length);
            close(descriptor);
            return sent;
        }
        close(descriptor);
        std::this_thread::sleep_for(kConnectPause);
    }
    return false;
}

std::optional<std::filesystem::path> privateFolderForSocket() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        if (isPrivateFolder(runtime)) return std::filesystem::path(runtime);
    }
    const auto cache = cacheHome();
    if (!cache) return std::nullopt;
    const auto folder = *cache / "Ravu";
    createFolders(folder, 0700);
    // Checked even after creating it, so the folder is used only if it passes as it now stands.
    if (!isPrivateFolder(folder)) return std::nullopt;
    return folder;
}

}  // namespace

std::optional<std::filesystem::path> SingleInstance::defaultSocketPath() {
    const auto folder = privateFolderForSocket();
    if (!folder) return std::nullopt;
    return *folder / kSocketName;
}

SingleInstance::Claim SingleInstance::claim(const std::filesystem::path& socketPath) {
    // The lock has its own file because listen() removes and recreates the socket file.
    const std::string lockPath = socketPath.string() + ".lock";
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return Unavailable{QStringLiteral("cannot open the instance lock: %1").arg(std::strerror(errno))};
    // The kernel drops the lock when the process ends, even in a crash, so a leftover lock file
    // alone does not block a launch.
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close() may overwrite errno.
        const int error = errno;
        close(lock);
        if (error != EWOULDBLOCK) return Unavailable{QStringLiteral("cannot lock: %1").arg(std::strerror(error))};
        if (sendReopen(socketPath)) return AlreadyRunning{};
        return Unavailable{QStringLiteral("another instance holds the lock but does not answer")};
    }
    // The instance now owns the descriptor; if listen() fails, its destructor releases the lock.
    std::unique_ptr<SingleInstance> instance(new SingleInstance(lock, socketPath));
    QString error;
    if (!instance->listen(&error)) return Unavailable{error};
    return instance;
}

SingleInstance::SingleInstance(int lockDescriptor, std::filesystem::path socketPath)
    : m_lockDescriptor(lockDescriptor), m_socketPath(std::move(socketPath)) {
    // Must precede listen(), which creates the socket file with these permissions.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptPending);
}

SingleInstance::~SingleInstance() {
    // The socket goes while the lock is still held; in the other order a new launch could start
    // listening and then lose its socket file to this close.
    m_server.close();  // also removes the socket file
    close(m_lockDescriptor);
}

bool SingleInstance::listen(QString* error) {
    const QString path = QString::fromStdString(m_socketPath.string());
    // Holding the lock means any socket file left here belongs to an instance that is gone.
    QLocalServer::removeServer(path);
    if (m_server.listen(path)) return true;
    *error = QStringLiteral("cannot listen for other launches: %1").arg(m_server.errorString());
    return false;
}

void SingleInstance::acceptPending() {
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        // On the heap because a command may arrive in pieces over several readyRead signals; freed
        // with the socket.
        auto* received = new QByteArray;
        connect(socket, &QObject::destroyed, socket, [received] { delete received; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            received->append(socket->read(kLongestCommand));
            const qsizetype end = received->indexOf('\n');
            if (end < 0 && received->size() < kLongestCommand) return;
            // The whole buffer must match: "reopen\nx" read in one go is ignored.
            if (*received == kReopenCommand) Q_EMIT reopenRequested();
            socket->abort();
        });
        // Drops a client that has not finished in 2 seconds; with the socket as context, the timer
        // does nothing once the socket is deleted.
        QTimer::singleShot(kCommandWait, socket, [socket] { socket->abort(); });
    }
}

}  // namespace ravu::ui
