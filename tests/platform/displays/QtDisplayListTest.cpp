/*
 * Compares the list QtDisplayList returns with QGuiApplication's own screens, one by one and in
 * the same order.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "platform/displays/QtDisplayList.h"

namespace ravu::platform {
namespace {

TEST(QtDisplayList, ListsEveryScreenInQtOrderInDevicePixels) {
    const auto screens = QGuiApplication::screens();
    ASSERT_FALSE(screens.isEmpty());
    const auto displays = QtDisplayList().activeDisplays();
    // Fatal on a mismatch, because the loop below indexes both lists together.
    ASSERT_EQ(displays.size(), static_cast<std::size_t>(screens.size()));
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QRect geometry = screens[i]->geometry();
        const double scale = screens[i]->devicePixelRatio();
        // Only the size is scaled, not the origin: 800 by 600 at ratio 2 becomes 1600 by 1200.
        EXPECT_EQ(displays[i], (Rect{static_cast<double>(geometry.x()), static_cast<double>(geometry.y()),
                                     geometry.width() * scale, geometry.height() * scale}));
    }
    EXPECT_GT(displays.front().width, 0);
}

}  // namespace
}  // namespace ravu::platform
