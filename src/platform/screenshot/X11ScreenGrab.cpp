#include "platform/screenshot/X11ScreenGrab.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace ravu::platform {

namespace {

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
struct ReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};

}  // namespace

QImage grabX11ScreenArea(const std::string& displayName, const QRect& area) {
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(
        xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber));
    if (xcb_connection_has_error(connection.get())) return {};
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return {};
    const xcb_screen_t& screen = *screens.data;
    const QRect clipped = area.intersected(QRect(0, 0, screen.width_in_pixels, screen.height_in_pixels));
    if (clipped.isEmpty()) return {};

    const auto cookie =
        xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen.root, static_cast<std::int16_t>(clipped.x()),
                      static_cast<std::int16_t>(clipped.y()), static_cast<std::uint16_t>(clipped.width()),
                      static_cast<std::uint16_t>(clipped.height()), ~0u);
    xcb_generic_error_t* error = nullptr;
    const std::unique_ptr<xcb_get_image_reply_t, ReplyFree> reply(
        xcb_get_image_reply(connection.get(), cookie, &error));
    std::free(error);
    // Depth 24 or 32 comes as four bytes a pixel, blue first: Qt's RGB32 on little-endian machines.
    const auto bytes = reply ? static_cast<qsizetype>(xcb_get_image_data_length(reply.get())) : 0;
    const qsizetype stride = qsizetype{clipped.width()} * 4;
    if (!reply || (reply->depth != 24 && reply->depth != 32) || bytes != stride * clipped.height()) return {};
    return QImage(xcb_get_image_data(reply.get()), clipped.width(), clipped.height(), stride, QImage::Format_RGB32)
        .copy();
}

}  // namespace ravu::platform
