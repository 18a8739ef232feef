#pragma once

#include <QObject>
#include <optional>

class QDBusVariant;

namespace ravu::ui {

// Whether the desktop prefers a dark appearance: the settings portal's "color-scheme" when the
// portal answers with a preference, else the lightness of the application palette's window colour.
// The portal is asked asynchronously and followed as it changes. Main thread.
class DesktopColorScheme final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool prefersDark READ prefersDark NOTIFY prefersDarkChanged)
public:
    // Reads the session bus's portal unless `usePortal` is false (the palette alone decides).
    explicit DesktopColorScheme(bool usePortal = true, QObject* parent = nullptr);

    bool prefersDark() const { return m_prefersDark; }

    // The portal's value: 1 prefers dark, 2 prefers light, anything else states no preference.
    static std::optional<bool> portalPreference(quint32 colorScheme);

Q_SIGNALS:
    void prefersDarkChanged();

private Q_SLOTS:
    void onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askPortal();
    void applyPortalValue(const QVariant& value);
    void update();

    std::optional<bool> m_portalPrefersDark;
    bool m_prefersDark = false;
};

}  // namespace ravu::ui
