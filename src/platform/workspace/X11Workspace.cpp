#include "platform/workspace/X11Workspace.h"

// Qt before Xlib: Xlib's macros (Status, Bool, None) break Qt's headers.
#include "platform/Logging.h"
#include "platform/X11Connection.h"
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
// clang-format on

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace ravu::platform {

namespace {

// What the window manager last published in the root window's _NET_SHOWING_DESKTOP.
bool isShowingDesktop(Display* display, Atom showingDesktop) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), showingDesktop, 0, 1, False, XA_CARDINAL,
                                          &type, &format, &count, &remaining, &data);
    bool showing = false;
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 1) {
        showing = *reinterpret_cast<const long*>(data) != 0;  // format 32 data comes as longs
    }
    if (data) XFree(data);
    return showing;
}

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The window properties are read over XCB: a window that closes meanwhile only gives an error
// reply, where Xlib's default error handler would end the process.
class ActiveWindowReader {
public:
    explicit ActiveWindowReader(const std::string& displayName) {
        int screenNumber = 0;
        m_connection.reset(xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber));
        if (xcb_connection_has_error(m_connection.get())) return;
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get()));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
        if (screens.rem > 0) m_root = screens.data->root;
    }

    // The window the window manager says is active, while it still exists.
    std::optional<xcb_window_t> activeWindow() {
        if (m_root == XCB_WINDOW_NONE) return std::nullopt;
        const auto value = property(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
        if (!value || value->size() != sizeof(xcb_window_t)) return std::nullopt;
        xcb_window_t window = XCB_WINDOW_NONE;
        value->copy(reinterpret_cast<char*>(&window), sizeof window);
        if (window == XCB_WINDOW_NONE) return std::nullopt;
        const XcbReply<xcb_get_window_attributes_reply_t> exists(
            xcb_get_window_attributes_reply(m_connection.get(), xcb_get_window_attributes(m_connection.get(), window),
                                            nullptr),
            &std::free);
        if (!exists) return std::nullopt;
        return window;
    }

    std::optional<std::string> property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        if (name == XCB_ATOM_NONE) return std::nullopt;
        constexpr std::uint32_t kMaxLongs = 16384;  // 64 KiB, far beyond any name or title
        const XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection.get(),
                                   xcb_get_property(m_connection.get(), 0, window, name, type, 0, kMaxLongs), nullptr),
            &std::free);
        if (!reply || reply->type != type) return std::nullopt;
        const auto length = xcb_get_property_value_length(reply.get());
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(length));
    }

    xcb_atom_t atom(const char* name) {
        const XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(
                m_connection.get(),
                xcb_intern_atom(m_connection.get(), 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

private:
    XcbConnection m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
};

// WM_CLASS holds the instance and the class name, each ended by a NUL.
std::string classNameOf(const std::string& wmClass) {
    const auto instanceEnd = wmClass.find('\0');
    if (instanceEnd == std::string::npos) return wmClass;
    const std::string instance = wmClass.substr(0, instanceEnd);
    std::string className = wmClass.substr(instanceEnd + 1);
    if (const auto end = className.find('\0'); end != std::string::npos) className.resize(end);
    return className.empty() ? instance : className;
}

std::string commandOfProcess(std::uint32_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string command;
    std::getline(comm, command);
    return command;
}

// WM_NAME of type STRING is Latin-1.
std::string utf8FromLatin1(const std::string& text) {
    std::string utf8;
    for (const unsigned char c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

}  // namespace

X11Workspace::X11Workspace(std::string displayName) : m_displayName(std::move(displayName)) {}

void X11Workspace::showAllWindows() { qCInfo(lcInput, "showing every window has no counterpart on this desktop"); }

void X11Workspace::showApplicationWindows() {
    qCInfo(lcInput, "showing the application's windows has no counterpart on this desktop");
}

void X11Workspace::openApplicationLauncher() {
    qCInfo(lcInput, "the application launcher has no counterpart on this desktop");
}

void X11Workspace::toggleShowDesktop() {
    const X11Connection display = openX11Connection(m_displayName.empty() ? nullptr : m_displayName.c_str());
    if (!display) {
        qCWarning(lcInput, "show desktop: no X display");
        return;
    }
    const Atom showingDesktop = XInternAtom(display.get(), "_NET_SHOWING_DESKTOP", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = DefaultRootWindow(display.get());
    event.xclient.message_type = showingDesktop;
    event.xclient.format = 32;
    event.xclient.data.l[0] = isShowingDesktop(display.get(), showingDesktop) ? 0 : 1;
    XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display.get());
}

std::optional<std::string> X11Workspace::frontmostApplicationName() {
    ActiveWindowReader reader(m_displayName);
    const auto window = reader.activeWindow();
    if (!window) return std::nullopt;
    if (const auto wmClass = reader.property(*window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        if (auto name = classNameOf(*wmClass); !name.empty()) return name;
    }
    const auto pid = reader.property(*window, reader.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    if (!pid || pid->size() != sizeof(std::uint32_t)) return std::string();
    std::uint32_t value = 0;
    pid->copy(reinterpret_cast<char*>(&value), sizeof value);
    return commandOfProcess(value);
}

std::optional<std::string> X11Workspace::focusedWindowTitle() {
    ActiveWindowReader reader(m_displayName);
    const auto window = reader.activeWindow();
    if (!window) return std::nullopt;
    if (auto title = reader.property(*window, reader.atom("_NET_WM_NAME"), reader.atom("UTF8_STRING"))) return title;
    if (const auto title = reader.property(*window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)) return utf8FromLatin1(*title);
    return std::nullopt;
}

}  // namespace ravu::platform
