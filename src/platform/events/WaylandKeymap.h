#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "platform/events/TypingLayout.h"
#include "platform/events/XkbTypingLayout.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;

namespace ravu::platform {

// The compositor's own keymap, as every Wayland client of the session receives it: a connection
// of its own to the compositor, its seat's keyboard, the keymap (again at every change) and the
// active group where the compositor tells it. Until a keymap came (a headless seat has no
// keyboard before a virtual one appears), XKB's default layout stands in. Events are read on the
// main thread as they come; nothing waits for the compositor.
class WaylandKeymap final : public QObject, public TypingLayout {
    Q_OBJECT
public:
    // Connects to $WAYLAND_DISPLAY; without a compositor only the default layout is known.
    explicit WaylandKeymap(QObject* parent = nullptr);
    ~WaylandKeymap() override;

    std::optional<std::uint32_t> keysymFor(char32_t codePoint) const override;
    bool hasCompositorKeymap() const { return m_fromCompositor; }

    // Wayland's listeners, called while the connection's events are dispatched.
    void onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    void onCapabilities(std::uint32_t capabilities);
    void onKeymap(std::uint32_t format, int fd, std::uint32_t size);
    void onGroup(std::uint32_t group);

private:
    void dispatch();
    void disconnect();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<XkbTypingLayout> m_layout;
    bool m_fromCompositor = false;
};

}  // namespace ravu::platform
