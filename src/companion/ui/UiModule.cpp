#include "companion/ui/UiModule.h"

#include <QQmlEngine>

// Generated with the module; calling it also keeps the registration linked into the program.
void qml_register_types_Ravu_Ui();

namespace ravu::ui {

void prepareQmlEngine(QQmlEngine& engine) {
    static const bool registered = [] {
        qml_register_types_Ravu_Ui();
        return true;
    }();
    Q_UNUSED(registered);
    engine.addImportPath(QStringLiteral(":/qt/qml"));
}

}  // namespace ravu::ui
