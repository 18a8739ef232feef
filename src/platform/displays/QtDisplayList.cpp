#include "platform/displays/QtDisplayList.h"

#include <QGuiApplication>
#include <QScreen>

namespace ravu::platform {

std::vector<Rect> QtDisplayList::activeDisplays() const {
    std::vector<Rect> displays;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return displays;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (displays.size() == kMaxDisplays) break;
        const QRect geometry = screen->geometry();
        const double scale = screen->devicePixelRatio();
        displays.push_back(Rect{static_cast<double>(geometry.x()), static_cast<double>(geometry.y()),
                                geometry.width() * scale, geometry.height() * scale});
    }
    return displays;
}

}  // namespace ravu::platform
