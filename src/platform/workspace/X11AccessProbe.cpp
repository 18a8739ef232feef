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

}  // namespace

void X11AccessProbe::ConnectionCloser::operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }

X11AccessProbe::X11AccessProbe(std::string displayName) : m_displayName(std::move(displayName)) {}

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
    m_root = screens.data->root;
    return true;
}

HostAccess X11AccessProbe::probe() {
    if (!m_connection && !connect()) return {};
    const HostAccess access{.inputInjection = hasExtension(m_connection.get(), "XTEST"),
                            .screenCapture = canReadRootWindow(m_connection.get(), m_root)};
    if (!xcb_connection_has_error(m_connection.get())) return access;
    m_connection.reset();  // the display went away: open it again next time
    return {};
}

}  // namespace ravu::platform
