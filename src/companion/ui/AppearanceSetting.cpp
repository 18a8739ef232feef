/*
 * Derives the appearance to draw from the stored choice and the desktop's preference. Nothing is
 * cached: each getter reads the store or the desktop afresh, and the signals tell bindings when to
 * ask again.
 */
#include "companion/ui/AppearanceSetting.h"

#include "companion/ui/DesktopColorScheme.h"
#include "core/support/PreferencesStore.h"

namespace ravu::ui {

AppearanceSetting::AppearanceSetting(PreferencesStore& preferences, DesktopColorScheme& desktop, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_desktop(desktop) {
    connect(&desktop, &DesktopColorScheme::prefersDarkChanged, this, [this] {
        Q_EMIT desktopAppearanceChanged();
        Q_EMIT windowAppearanceChanged();
    });
}

QString AppearanceSetting::appearanceModeRaw() const {
    // With nothing stored this already reads "system", so a first pick of "system" is written but
    // signals no change.
    return QString::fromStdString(m_preferences.stringValue(kKey).value_or("system"));
}

void AppearanceSetting::setAppearanceModeRaw(const QString& raw) {
    // Taken before the write, as the result depends on the stored text. Going from "system" to
    // "dark" on a dark desktop changes the choice but not the window's appearance.
    const QString before = windowAppearance();
    const bool changed = raw != appearanceModeRaw();
    m_preferences.setString(kKey, raw.toStdString());
    if (changed) Q_EMIT appearanceModeRawChanged();
    if (windowAppearance() != before) Q_EMIT windowAppearanceChanged();
}

QString AppearanceSetting::appearanceMode() const {
    QString raw = appearanceModeRaw();
    if (raw == QLatin1String("light") || raw == QLatin1String("dark")) return raw;
    return QStringLiteral("system");
}

QString AppearanceSetting::windowAppearance() const {
    const QString mode = appearanceMode();
    return mode == QLatin1String("system") ? desktopAppearance() : mode;
}

QString AppearanceSetting::desktopAppearance() const {
    return m_desktop.prefersDark() ? QStringLiteral("dark") : QStringLiteral("light");
}

}  // namespace ravu::ui
