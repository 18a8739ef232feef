#include "companion/ui/ApplicationIcon.h"

#include <QPixmap>

#include "companion/ui/SymbolIcon.h"

namespace ravu::ui {

QIcon applicationIcon() {
    QIcon icon;
    for (const int pixels : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(SymbolIcon::render(QStringLiteral("icons/com.ravu.companion"), {}, pixels)));
    }
    return icon;
}

}  // namespace ravu::ui
