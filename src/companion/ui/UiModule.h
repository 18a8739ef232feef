#pragma once

class QQmlEngine;

namespace ravu::ui {

// Makes the "Ravu.Ui" QML module known to `engine`: its types are registered once per process and
// its files are found in the program's resources.
void prepareQmlEngine(QQmlEngine& engine);

}  // namespace ravu::ui
