#pragma once

#include <QIcon>

namespace ravu::ui {

// The application's icon, the one the desktop entry names, drawn from its SVG at the sizes
// desktops ask for.
QIcon applicationIcon();

}  // namespace ravu::ui
