/*
 * Caches the desktop's display list: screen signals make refresh() read it anew, and displays()
 * hands out a copy under the mutex.
 */
#include "platform/capture/DisplaySnapshot.h"

#include <QGuiApplication>
#include <QScreen>

namespace ravu::platform {

DisplaySnapshot::DisplaySnapshot(const DisplayList& list, QObject* parent) : QObject(parent), m_list(list) {
    const auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, &DisplaySnapshot::refresh);
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    // A screen added later needs its own geometry connection, or its later changes would go
    // unnoticed.
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen* screen) {
        watch(screen);
        refresh();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &DisplaySnapshot::refresh);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &DisplaySnapshot::refresh);
    refresh();
}

std::vector<Rect> DisplaySnapshot::displays() const {
    std::lock_guard lock(m_mutex);
    return m_displays;
}

void DisplaySnapshot::refresh() {
    // Read before locking, so that readers wait only for the move.
    std::vector<Rect> displays = m_list.activeDisplays();
    std::lock_guard lock(m_mutex);
    m_displays = std::move(displays);
}

}  // namespace ravu::platform
