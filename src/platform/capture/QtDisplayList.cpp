/*
 * Keeps a copy of the screens' bounds that other threads can read without touching Qt's screen
 * objects. Added, removed, resized or re-ranked screens all lead to refresh(), which rebuilds the
 * whole list, and snapshot() returns a copy under the same mutex.
 */
#include "platform/capture/QtDisplayList.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace ravu::platform {

QtDisplayList::QtDisplayList(QObject* parent) : QObject(parent) {
    // screenAdded does not fire for screens that already exist, so these are watched by hand.
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        refresh();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &QtDisplayList::refresh);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &QtDisplayList::refresh);
    refresh();
}

std::vector<DisplayBounds> QtDisplayList::snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_displays;
}

void QtDisplayList::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &QtDisplayList::refresh);
}

void QtDisplayList::refresh() {
    std::vector<DisplayBounds> displays;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        // Only the size is scaled: a width of 1707 at ratio 1.5 is 2560.5 and rounds to 2561.
        displays.push_back({geometry.x(), geometry.y(), std::llround(geometry.width() * ratio),
                            std::llround(geometry.height() * ratio)});
    }
    // The list is built before locking, so readers wait only for the move.
    std::lock_guard lock(m_mutex);
    m_displays = std::move(displays);
}

}  // namespace ravu::platform
