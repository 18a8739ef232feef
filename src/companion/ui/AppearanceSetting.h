#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <string_view>

namespace ravu {
class PreferencesStore;
}

namespace ravu::ui {
class DesktopColorScheme;

// The window's appearance choice, kept in the preferences under "ravu.appearanceMode" ("system",
// "light" or "dark"; any other stored text counts as "system" and stays until the user picks),
// and the appearance the window and the tray popover then draw in. Main thread.
class AppearanceSetting final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by the application")
    Q_PROPERTY(
        QString appearanceModeRaw READ appearanceModeRaw WRITE setAppearanceModeRaw NOTIFY appearanceModeRawChanged)
    // The choice as the appearance bar shows it: "system" for any text but "light" and "dark".
    Q_PROPERTY(QString appearanceMode READ appearanceMode NOTIFY appearanceModeRawChanged)
    Q_PROPERTY(QString windowAppearance READ windowAppearance NOTIFY windowAppearanceChanged)
    Q_PROPERTY(QString desktopAppearance READ desktopAppearance NOTIFY desktopAppearanceChanged)
public:
    static constexpr std::string_view kKey = "ravu.appearanceMode";

    AppearanceSetting(PreferencesStore& preferences, DesktopColorScheme& desktop, QObject* parent = nullptr);

    QString appearanceModeRaw() const;
    void setAppearanceModeRaw(const QString& raw);
    QString appearanceMode() const;
    // "dark" or "light": the stored choice, or the desktop's for "system".
    QString windowAppearance() const;
    QString desktopAppearance() const;

Q_SIGNALS:
    void appearanceModeRawChanged();
    void windowAppearanceChanged();
    void desktopAppearanceChanged();

private:
    PreferencesStore& m_preferences;
    DesktopColorScheme& m_desktop;
};

}  // namespace ravu::ui
