#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace ravu::platform {

// The answer to one request of the desktop portal. The portal answers with the Response signal
// of an object whose path follows from the caller's bus name and a token the caller picks, so
// the signal is watched before the call goes out and an early answer cannot be missed.
class PortalRequest final : public QObject {
    Q_OBJECT
public:
    // 0: done; 1: the user cancelled; 2: anything else (also a failed call and no answer in time).
    static constexpr std::uint32_t kDone = 0;
    static constexpr std::uint32_t kCancelled = 1;
    static constexpr std::uint32_t kFailed = 2;
    using Answer = std::function<void(std::uint32_t code, const QVariantMap& results)>;

    // Sends `call`, whose options must carry `handle_token` = token(). `answer` runs once on this
    // object's thread, then the request deletes itself; without a timeout it waits as long as the
    // portal does (a dialog waits for the user).
    static void send(QDBusConnection bus, const QString& token, QDBusMessage call,
                     std::optional<std::chrono::milliseconds> timeout, QObject* parent, Answer answer);

    // A token unique in this process, for `handle_token` and `session_handle_token`.
    static QString nextToken();

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap& results);
    void onCallFailed(const QDBusError& error);
    void onCallReturned(const QDBusMessage& reply);

private:
    PortalRequest(QDBusConnection bus, QString path, Answer answer, QObject* parent);
    void finish(std::uint32_t code, const QVariantMap& results);

    QDBusConnection m_bus;
    QString m_path;
    Answer m_answer;
    QTimer m_timeout;
    bool m_finished = false;
};

}  // namespace ravu::platform
