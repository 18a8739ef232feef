#include "platform/workspace/X11AccessProbe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace ravu::platform {

namespace {

// xcb rather than Xlib: a refused request comes back as that request's error, never through
// Xlib's process-wide error handler, whose default ends the process.
struct ReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, ReplyFree>;

bool hasExtension(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_query_extension(connection, static_cast<std::uint16_t>(std::strlen(name)), name);
    const ReplyPtr<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(connection, cookie, nullptr));
    return reply && reply->present;
}

bool canReadRootWindow(xcb_connection_t* connection, xcb_window_t root) {
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, 1, 1, ~0u);
    xcb_generic_error_t* error = nullptr;
    const ReplyPtr<xcb_get_image_reply_t> reply(xcb_get_image_reply(connection, cookie, &error));
    std::free(error);
    return reply != nullptr;
}

// The socket a local display listens on ("/tmp/.X11-unix/X0" for ":0" or ":0.1"); none for a
// display on another host.
std::optional<std::string> localDisplaySocket(const std::string& displayName) {
    std::string name = displayName;
    if (name.empty()) {
        const char* environment = std::getenv("DISPLAY");
        if (environment == nullptr) return std::nullopt;
        name = environment;
    }
    if (name.rfind("unix:", 0) == 0) name.erase(0, 4);
    if (name.empty() || name[0] != ':') return std::nullopt;
    const std::size_t end = name.find_first_not_of("0123456789", 1);
    const std::string number = name.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    if (number.empty()) return std::nullopt;
    return "/tmp/.X11-unix/X" + number;
}

}  // namespace

void X11AccessProbe::ConnectionCloser::operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }

X11AccessProbe::X11AccessProbe(std::string displayName) : m_displayName(std::move(displayName)) {
    m_lookAgain.setSingleShot(true);
    QObject::connect(&m_lookAgain, &QTimer::timeout, &m_lookAgain, [this] {
        if (m_changed) m_changed();
    });
}

X11AccessProbe::~X11AccessProbe() = default;

bool X11AccessProbe::connect() {
    int screenNumber = 0;
    m_connection.reset(xcb_connect(m_displayName.empty() ? nullptr : m_displayName.c_str(), &screenNumber));
    if (xcb_connection_has_error(m_connection.get())) {
        m_connection.reset();
        return false;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        m_connection.reset();
        return false;
    }
    m_access = {.inputInjection = hasExtension(m_connection.get(), "XTEST"),
                .screenCapture = canReadRootWindow(m_connection.get(), screens.data->root)};
    if (xcb_connection_has_error(m_connection.get())) {
        m_connection.reset();
        return false;
    }
    return true;
}

// Events come unasked (a keymap change is told to every client); they are of no interest.
bool X11AccessProbe::connectionLasts() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection.get())) std::free(event);
    return xcb_connection_has_error(m_connection.get()) == 0;
}

namespace {

// A notifier may be the one calling: it is switched off at once and deleted later.
void letGo(std::unique_ptr<QSocketNotifier>& notifier) {
    if (!notifier) return;
    notifier->setEnabled(false);
    notifier.release()->deleteLater();
}

}  // namespace

void X11AccessProbe::dropConnection() {
    letGo(m_notifier);
    m_connection.reset();
}

void X11AccessProbe::stopSocketWatch() {
    letGo(m_socketNotifier);
    m_socketWatch.reset();
}

HostAccess X11AccessProbe::probe() {
    if (m_connection && !connectionLasts()) dropConnection();
    if (!m_connection) connect();
    rearm();
    return m_connection ? m_access : HostAccess{};
}

void X11AccessProbe::watch(std::function<void()> changed) {
    m_changed = std::move(changed);
    rearm();
}

void X11AccessProbe::rearm() {
    if (!m_changed) return;
    if (m_connection) {
        stopSocketWatch();
        m_lookAgain.stop();
        if (m_notifier) return;
        m_notifier =
            std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection.get()), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
            if (connectionLasts()) return;
            dropConnection();
            rearm();
            m_changed();
        });
        return;
    }
    if (const auto socket = localDisplaySocket(m_displayName); socket && !m_socketWatch) {
        m_socketWatch = std::make_unique<PathWatch>(*socket);
        if (m_socketWatch->descriptor() >= 0) {
            m_socketNotifier = std::make_unique<QSocketNotifier>(m_socketWatch->descriptor(), QSocketNotifier::Read);
            QObject::connect(m_socketNotifier.get(), &QSocketNotifier::activated, m_socketNotifier.get(), [this] {
                if (!m_socketWatch->takeChanges()) return;
                stopSocketWatch();
                m_changed();
            });
        }
    }
    if (!m_lookAgain.isActive()) m_lookAgain.start(kLookAgainMs);
}

}  // namespace ravu::platform
