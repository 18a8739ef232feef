#include "companion/ui/ServerSettings.h"

#include "companion/server/RavuServer.h"
#include "companion/ui/JsonVariant.h"
#include "platform/Logging.h"

namespace ravu::ui {

ServerSettings::ServerSettings(RavuServer& server, QObject* parent) : QQmlPropertyMap(this, parent), m_server(server) {
    refresh();
    freeze();
    connect(&server, &RavuServer::settingsChanged, this, &ServerSettings::refresh);
}

void ServerSettings::refresh() {
    const JsonValue record = encodeJson(m_server.settings());
    QVariantHash values;
    for (const auto& [name, value] : record.items())
        values.insert(QString::fromStdString(name), variantFromJson(value));
    insert(values);
}

QVariant ServerSettings::updateValue(const QString& key, const QVariant& input) { return assign(key, input); }

bool ServerSettings::write(const QString& key, const QVariant& value) {
    bool taken = false;
    assign(key, value, &taken);
    return taken;
}

QVariant ServerSettings::assign(const QString& key, const QVariant& input, bool* taken) {
    JsonValue record = encodeJson(m_server.settings());
    const auto field = record.find(key.toStdString());
    const auto written = jsonFromVariant(input);
    if (field == record.end() || !written) return value(key);
    *field = *written;
    try {
        m_server.setSettings(decodeJson<ControlSettings>(record, CodingPath{}));
    } catch (const DecodingError&) {
        qCWarning(lcApp) << "settings field" << key << "refused a value of type" << input.metaType().name();
        return value(key);
    }
    if (taken) *taken = true;
    return variantFromJson(encodeJson(m_server.settings()).at(key.toStdString()));
}

}  // namespace ravu::ui
