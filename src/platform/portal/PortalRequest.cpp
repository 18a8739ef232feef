#include "platform/portal/PortalRequest.h"

#include <QDBusError>
#include <QDBusObjectPath>
#include <atomic>

#include "platform/Logging.h"

namespace ravu::platform {

namespace {

constexpr char kService[] = "org.freedesktop.portal.Desktop";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";

// The path the portal gives the request: the caller's unique name without its colon, dots as
// underscores, then the token.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') + token;
}

}  // namespace

QString PortalRequest::nextToken() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("ravu%1").arg(counter.fetch_add(1) + 1);
}

PortalRequest::PortalRequest(QDBusConnection bus, QString path, Answer answer, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_path(std::move(path)), m_answer(std::move(answer)) {
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        qCWarning(lcPermissions, "the desktop portal did not answer in time");
        finish(kFailed, {});
    });
}

void PortalRequest::send(QDBusConnection bus, const QString& token, QDBusMessage call,
                         std::optional<std::chrono::milliseconds> timeout, QObject* parent, Answer answer) {
    auto* request = new PortalRequest(bus, requestPath(bus, token), std::move(answer), parent);
    if (!bus.connect(QString::fromLatin1(kService), request->m_path, QString::fromLatin1(kRequestInterface),
                     QStringLiteral("Response"), request, SLOT(onResponse(uint, QVariantMap)))) {
        request->finish(kFailed, {});
        return;
    }
    if (timeout) request->m_timeout.start(*timeout);
    if (!bus.callWithCallback(call, request, SLOT(onCallReturned(QDBusMessage)), SLOT(onCallFailed(QDBusError)))) {
        request->finish(kFailed, {});
    }
}

void PortalRequest::onResponse(uint code, const QVariantMap& results) { finish(code, results); }

void PortalRequest::onCallFailed(const QDBusError& error) {
    qCWarning(lcPermissions, "the desktop portal refused a request: %s: %s", qPrintable(error.name()),
              qPrintable(error.message()));
    finish(kFailed, {});
}

// The call's reply names the request object; a portal that put it elsewhere (an old one that
// ignores the token) is watched there too.
void PortalRequest::onCallReturned(const QDBusMessage& reply) {
    if (m_finished || reply.arguments().isEmpty()) return;
    const QString path = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (path.isEmpty() || path == m_path) return;
    m_bus.disconnect(QString::fromLatin1(kService), m_path, QString::fromLatin1(kRequestInterface),
                     QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    m_path = path;
    m_bus.connect(QString::fromLatin1(kService), m_path, QString::fromLatin1(kRequestInterface),
                  QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
}

void PortalRequest::finish(std::uint32_t code, const QVariantMap& results) {
    if (m_finished) return;
    m_finished = true;
    m_timeout.stop();
    m_bus.disconnect(QString::fromLatin1(kService), m_path, QString::fromLatin1(kRequestInterface),
                     QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    const Answer answer = std::move(m_answer);
    deleteLater();
    answer(code, results);
}

}  // namespace ravu::platform
