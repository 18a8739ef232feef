#pragma once

#include <QQmlPropertyMap>

namespace ravu {
class RavuServer;
}

namespace ravu::ui {

// The server's settings record for the views: one property per field under its JSON name, enum
// values by their raw names ("localWhisper"). Reading follows the server, whoever changed it.
// write() assigns the server a copy with that one field changed, which runs the server's settings
// handling once, also for an unchanged value; a value the field cannot hold is refused and the
// property keeps the server's value. Assigning a property does the same, but QML skips the
// assignment of an unchanged value, so the views use write(). Main thread.
class ServerSettings final : public QQmlPropertyMap {
    Q_OBJECT
public:
    explicit ServerSettings(RavuServer& server, QObject* parent = nullptr);

    // True when the server took the value.
    Q_INVOKABLE bool write(const QString& key, const QVariant& value);

protected:
    QVariant updateValue(const QString& key, const QVariant& input) override;

private:
    void refresh();
    // The field's value once `input` has been offered to the server.
    QVariant assign(const QString& key, const QVariant& input, bool* taken = nullptr);

    RavuServer& m_server;
};

}  // namespace ravu::ui
