/*
 * Presents the server's keep-awake flag and stored power mode as a single choice. The shown name
 * is a cached copy that refresh() derives from both. Choosing writes to the server only, and the
 * name follows through the server's change signals.
 */
#include "companion/ui/PowerModeChoice.h"

#include "companion/server/RavuServer.h"

namespace ravu::ui {

PowerModeChoice::PowerModeChoice(RavuServer& server, QObject* parent) : QObject(parent), m_server(server) {
    connect(&server, &RavuServer::keepMacAwakeChanged, this, &PowerModeChoice::refresh);
    connect(&server, &RavuServer::settingsChanged, this, &PowerModeChoice::refresh);
    // Fills the name at once; while it is empty, batterySwitchShown() would answer true.
    refresh();
}

bool PowerModeChoice::batterySwitchShown() const { return m_shownMode != QLatin1String("systemDefault"); }

void PowerModeChoice::choose(const QString& mode) {
    const auto chosen = enumFromRaw<PowerMode>(mode.toStdString());
    if (!chosen) return;
    m_server.setKeepMacAwake(*chosen != PowerMode::systemDefault);
    // Read after the flag is written, so anything that write changes in the settings is carried
    // along and not overwritten.
    ControlSettings settings = m_server.settings();
    settings.macPowerMode = *chosen;
    m_server.setSettings(settings);
}

void PowerModeChoice::refresh() {
    const PowerMode shown = m_server.keepMacAwake() ? m_server.settings().macPowerMode : PowerMode::systemDefault;
    const QString name = QString::fromUtf8(rawValue(shown));
    if (name == m_shownMode) return;
    m_shownMode = name;
    Q_EMIT shownModeChanged();
}

}  // namespace ravu::ui
