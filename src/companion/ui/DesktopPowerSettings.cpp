#include "companion/ui/DesktopPowerSettings.h"

#include <QProcess>
#include <QStandardPaths>

#include "platform/Logging.h"

namespace ravu::ui {

const std::vector<SettingsPanel>& powerSettingsPanels() {
    static const std::vector<SettingsPanel> panels = {
        {"GNOME", "gnome-control-center", {"power"}},   {"KDE", "systemsettings", {"kcm_powerdevilprofilesconfig"}},
        {"XFCE", "xfce4-power-manager-settings", {}},   {"MATE", "mate-power-preferences", {}},
        {"X-Cinnamon", "cinnamon-settings", {"power"}}, {"LXQt", "lxqt-config-powermanagement", {}},
    };
    return panels;
}

std::optional<SettingsPanel> installedPowerSettingsPanel(const QString& currentDesktop) {
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    std::optional<SettingsPanel> other;
    for (const SettingsPanel& panel : powerSettingsPanels()) {
        const QString path = QStandardPaths::findExecutable(panel.program);
        if (path.isEmpty()) continue;
        SettingsPanel found{panel.desktop, path, panel.arguments};
        if (desktops.contains(panel.desktop, Qt::CaseInsensitive)) return found;
        if (!other) other = std::move(found);
    }
    return other;
}

void openPowerSettings() {
    const auto panel = installedPowerSettingsPanel(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    if (!panel) {
        qCInfo(lcApp) << "no power settings panel of a known desktop is installed";
        return;
    }
    if (!QProcess::startDetached(panel->program, panel->arguments)) {
        qCWarning(lcApp) << "could not start" << panel->program;
    }
}

}  // namespace ravu::ui
