#include "companion/ui/DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace ravu::ui {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString kColorSchemeKey = QStringLiteral("color-scheme");

bool paletteLooksDark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

// Read() wraps the value in one more variant than the signal does.
QVariant unwrap(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

}  // namespace

DesktopColorScheme::DesktopColorScheme(bool usePortal, QObject* parent) : QObject(parent) {
    if (qApp) qApp->installEventFilter(this);
    update();
    if (usePortal) askPortal();
}

std::optional<bool> DesktopColorScheme::portalPreference(quint32 colorScheme) {
    if (colorScheme == 1) return true;
    if (colorScheme == 2) return false;
    return std::nullopt;
}

void DesktopColorScheme::askPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    read << kAppearanceGroup << kColorSchemeKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QVariant> reply = *call;
        if (!reply.isError()) applyPortalValue(reply.value());
        call->deleteLater();
    });
}

void DesktopColorScheme::onPortalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == kAppearanceGroup && key == kColorSchemeKey) applyPortalValue(value.variant());
}

void DesktopColorScheme::applyPortalValue(const QVariant& value) {
    const QVariant scheme = unwrap(value);
    bool ok = false;
    const quint32 number = scheme.toUInt(&ok);
    m_portalPrefersDark = ok ? portalPreference(number) : std::nullopt;
    update();
}

bool DesktopColorScheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) update();
    return QObject::eventFilter(watched, event);
}

void DesktopColorScheme::update() {
    const bool dark = m_portalPrefersDark.value_or(paletteLooksDark());
    if (dark == m_prefersDark) return;
    m_prefersDark = dark;
    Q_EMIT prefersDarkChanged();
}

}  // namespace ravu::ui
