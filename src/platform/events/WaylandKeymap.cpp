/*
 * Finds the keysym for a character in a layout that starts as XKB's default and is replaced when
 * the compositor sends a keymap. The constructor only connects and asks for the registry; then
 * each Wayland event leads to the next: a global gives the seat, its capabilities the keyboard,
 * and the keyboard the keymap and group. A socket notifier drives dispatch(), inside which the
 * listeners call back through their data pointer.
 */
#include "platform/events/WaylandKeymap.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/Logging.h"

namespace ravu::platform {

namespace {

constexpr std::uint32_t kSeatVersion = 5;
// A keymap above 16 MiB is refused before it is mapped or copied.
constexpr std::uint32_t kLargestKeymap = 16 * 1024 * 1024;

WaylandKeymap* self(void* data) { return static_cast<WaylandKeymap*>(data); }

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        self(data)->onGlobal(registry, name, interface, version);
    },
    [](void*, wl_registry*, std::uint32_t) {},
};

const wl_seat_listener kSeatListener = {
    [](void* data, wl_seat*, std::uint32_t capabilities) { self(data)->onCapabilities(capabilities); },
    [](void*, wl_seat*, const char*) {},
};

// The entries stand in the protocol's event order: keymap, enter, leave, key, modifiers, repeat
// info. libwayland calls the entry of any event that arrives, so unused ones are empty functions,
// not null.
const wl_keyboard_listener kKeyboardListener = {
    [](void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
        self(data)->onKeymap(format, fd, size);
    },
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    [](void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {},
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t group) {
        self(data)->onGroup(group);
    },
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

}  // namespace

WaylandKeymap::WaylandKeymap(QObject* parent) : QObject(parent), m_layout(XkbTypingLayout::fromNames()) {
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        qCWarning(lcInput, "typed text: no Wayland compositor answers; assuming XKB's default keyboard layout");
        return;
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    // Sends the registry request without waiting; the answer comes through the notifier.
    wl_display_flush(m_display);
    m_notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { dispatch(); });
}

WaylandKeymap::~WaylandKeymap() { disconnect(); }

std::optional<std::uint32_t> WaylandKeymap::keysymFor(char32_t codePoint) const {
    if (!m_layout) return std::nullopt;
    return m_layout->keysymFor(codePoint);
}

void WaylandKeymap::dispatch() {
    // Blocks when nothing is queued or readable, so it runs only on the notifier's signal.
    // Listeners may queue requests meanwhile (bind, get keyboard), which the flush below sends.
    if (wl_display_dispatch(m_display) < 0) {
        qCWarning(lcInput, "typed text: the connection to the compositor was lost; keeping the last keymap");
        disconnect();
        return;
    }
    wl_display_flush(m_display);
}

void WaylandKeymap::disconnect() {
    // The notifier goes first because the display closes the descriptor it watches, and the
    // proxies go before their display. The null pointers make the destructor's call harmless after
    // a lost connection; m_layout stays and keeps answering.
    m_notifier.reset();
    if (m_keyboard) wl_keyboard_destroy(m_keyboard);
    if (m_seat) wl_seat_destroy(m_seat);
    if (m_registry) wl_registry_destroy(m_registry);
    if (m_display) wl_display_disconnect(m_display);
    m_keyboard = nullptr;
    m_seat = nullptr;
    m_registry = nullptr;
    m_display = nullptr;
}

void WaylandKeymap::onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    // The first seat announced is the one used. It is bound at the lower of both versions: an
    // offer of 3 gives 3, an offer of 9 gives 5.
    if (m_seat || std::string(interface) != wl_seat_interface.name) return;
    m_seat =
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion)));
    wl_seat_add_listener(m_seat, &kSeatListener, this);
}

void WaylandKeymap::onCapabilities(std::uint32_t capabilities) {
    if (m_keyboard || (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0) return;
    m_keyboard = wl_seat_get_keyboard(m_seat);
    wl_keyboard_add_listener(m_keyboard, &kKeyboardListener, this);
}

void WaylandKeymap::onKeymap(std::uint32_t format, int fd, std::uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || size > kLargestKeymap) {
        ::close(fd);
        return;
    }
    // The mapping stays valid after the descriptor is closed.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return;
    // The text ends with a NUL inside `size`.
    const std::string text(static_cast<const char*>(mapped), strnlen(static_cast<const char*>(mapped), size));
    munmap(mapped, size);
    // The new layout takes over the group in use instead of falling back to group 0.
    auto layout = XkbTypingLayout::fromKeymapText(text, m_layout ? m_layout->group() : 0);
    if (!layout) {
        qCWarning(lcInput, "typed text: the compositor's keymap does not compile; keeping the last one");
        return;
    }
    if (!m_fromCompositor) qCInfo(lcInput, "typed text: using the compositor's keymap");
    m_layout = std::move(layout);
    m_fromCompositor = true;
}

void WaylandKeymap::onGroup(std::uint32_t group) {
    if (m_layout && m_layout->group() != group) m_layout = m_layout->withGroup(group);
}

}  // namespace ravu::platform
