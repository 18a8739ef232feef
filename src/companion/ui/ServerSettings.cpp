/*
 * Reads and writes single settings by name through the JSON form of the whole record. Nothing is
 * cached here, so reads reflect the server's current settings.
 */
#include "companion/ui/ServerSettings.h"

#include "companion/server/RavuServer.h"
#include "companion/ui/JsonVariant.h"
#include "platform/Logging.h"

namespace ravu::ui {

ServerSettings::ServerSettings(RavuServer& server, QObject* parent) : QObject(parent), m_server(server) {
    connect(&server, &RavuServer::settingsChanged, this, &ServerSettings::changed);
}

const ControlSettings& ServerSettings::current() const { return m_server.settings(); }

QVariant ServerSettings::value(const QString& key) const {
    const JsonValue record = encodeJson(current());
    const auto field = record.find(key.toStdString());
    return field == record.end() ? QVariant() : variantFromJson(*field);
}

bool ServerSettings::write(const QString& key, const QVariant& value) {
    JsonValue record = encodeJson(current());
    const auto field = record.find(key.toStdString());
    const auto written = jsonFromVariant(value);
    // The field must already be in the encoded record, so a misspelt key is refused and not added.
    if (field == record.end() || !written) return false;
    *field = *written;
    try {
        // Decoding the whole record is what checks the new value's type. It finishes before the
        // server is assigned, so a value that fails here leaves the settings as they were.
        m_server.setSettings(decodeJson<ControlSettings>(record, CodingPath{}));
    } catch (const DecodingError&) {
        qCWarning(lcApp) << "settings field" << key << "refused a value of type" << value.metaType().name();
        return false;
    }
    return true;
}

}  // namespace ravu::ui
