#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ravu::ui {

// The desktop's own power settings panel, started as a fixed program with fixed arguments (no
// shell involved).
struct SettingsPanel {
    QString desktop;  // the XDG_CURRENT_DESKTOP name the panel belongs to
    QString program;  // looked up on PATH
    QStringList arguments;
};

// The panels known, for each desktop.
const std::vector<SettingsPanel>& powerSettingsPanels();

// The panel to open: the running desktop's when it is installed, else any installed one, else
// none. `currentDesktop` is XDG_CURRENT_DESKTOP (names separated by colons).
std::optional<SettingsPanel> installedPowerSettingsPanel(const QString& currentDesktop);

// Opens the panel for the running desktop; does nothing when none is installed.
void openPowerSettings();

}  // namespace ravu::ui
