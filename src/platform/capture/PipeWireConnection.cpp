/*
 * Opens a PipeWire connection on a given descriptor and runs it on a thread of its own. open()
 * builds loop, context and core in that order, and the destructor takes them down again, also
 * after an open() that failed halfway. A core error arrives on the loop's thread, where it is
 * logged and sets the atomic m_broken, which other threads read through isBroken().
 */
#include "platform/capture/PipeWireConnection.h"

#include <pipewire/pipewire.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/Logging.h"

namespace ravu::platform {

// PipeWire keeps pointers to both members after pw_core_add_listener, so they sit on the heap and
// must outlive the registration.
struct PipeWireConnection::Listener {
    spa_hook hook{};
    pw_core_events events{};
};

PipeWireConnection::Lock::Lock(const PipeWireConnection& connection) : m_loop(connection.m_loop) {
    pw_thread_loop_lock(m_loop);
}

PipeWireConnection::Lock::~Lock() { pw_thread_loop_unlock(m_loop); }

Result<std::shared_ptr<PipeWireConnection>> PipeWireConnection::open(int fd) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
    std::shared_ptr<PipeWireConnection> connection(new PipeWireConnection());
    connection->m_loop = pw_thread_loop_new("screen.capture", nullptr);
    if (!connection->m_loop) {
        ::close(fd);
        return PlatformError{ENOMEM, "Cannot start the PipeWire thread."};
    }
    connection->m_context = pw_context_new(pw_thread_loop_get_loop(connection->m_loop), nullptr, 0);
    if (!connection->m_context) {
        ::close(fd);
        return PlatformError{ENOMEM, "Cannot create a PipeWire context."};
    }
    if (pw_thread_loop_start(connection->m_loop) < 0) {
        ::close(fd);
        return PlatformError{EAGAIN, "Cannot start the PipeWire thread."};
    }
    // The thread already runs, so the core is made under its lock. Declared after connection, the
    // lock is released first when a failed connect returns, so the destructor stops the loop
    // unlocked, as pw_thread_loop_stop requires.
    Lock lock(*connection);
    // PipeWire owns fd from here and closes it on failure too, so this path has no close().
    connection->m_core = pw_context_connect_fd(connection->m_context, fd, nullptr, 0);
    if (!connection->m_core) return PlatformError{errno, "Cannot connect to the desktop's PipeWire."};
    connection->m_listener = std::make_unique<Listener>();
    connection->m_listener->events.version = PW_VERSION_CORE_EVENTS;
    connection->m_listener->events.error = &PipeWireConnection::onCoreError;
    pw_core_add_listener(connection->m_core, &connection->m_listener->hook, &connection->m_listener->events,
                         connection.get());
    return connection;
}

// An error of the core itself means the connection is gone; a stream's own errors reach the
// stream.
void PipeWireConnection::onCoreError(void* data, std::uint32_t id, int, int res, const char* message) {
    if (id != PW_ID_CORE) return;
    auto* connection = static_cast<PipeWireConnection*>(data);
    // exchange() returns the old value, so a run of errors logs just the first.
    if (!connection->m_broken.exchange(true)) {
        qCWarning(lcScreenStream, "PipeWire connection failed: %s (%d)", message ? message : "", res);
    }
}

PipeWireConnection::~PipeWireConnection() {
    // Stopping joins the thread, so the steps below need no lock and no callback can meet a
    // half-destroyed object.
    if (m_loop) pw_thread_loop_stop(m_loop);
    if (m_listener) spa_hook_remove(&m_listener->hook);
    if (m_core) pw_core_disconnect(m_core);
    if (m_context) pw_context_destroy(m_context);
    if (m_loop) pw_thread_loop_destroy(m_loop);
}

}  // namespace ravu::platform
