#pragma once

#include <QImage>
#include <QRect>
#include <string>

namespace ravu::platform {

// Reads `area` of the root window of an X display (the one in $DISPLAY when `displayName` is
// empty) over a connection of its own, clipped to the screen. Any thread; a null image when the
// display does not answer or its pixels are not 32-bit true colour.
QImage grabX11ScreenArea(const std::string& displayName, const QRect& area);

}  // namespace ravu::platform
