#include "platform/portal/PortalResults.h"

#include <QDBusArgument>
#include <QVariantMap>
#include <optional>
#include <utility>

namespace ravu::platform {

namespace {

std::optional<std::pair<int, int>> intPair(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType) return std::nullopt;
    int first = 0;
    int second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    return std::pair{first, second};
}

}  // namespace

std::vector<PortalStream> streamsFromResults(const QVariant& streams) {
    std::vector<PortalStream> parsed;
    if (!streams.canConvert<QDBusArgument>()) return parsed;
    const QDBusArgument argument = streams.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::ArrayType) return parsed;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint node = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        const auto size = intPair(properties.value(QStringLiteral("size")));
        if (!size || size->first <= 0 || size->second <= 0) continue;
        PortalStream stream{node, std::nullopt, static_cast<double>(size->first), static_cast<double>(size->second)};
        if (const auto position = intPair(properties.value(QStringLiteral("position")))) {
            stream.position = Point{static_cast<double>(position->first), static_cast<double>(position->second)};
        }
        parsed.push_back(stream);
    }
    argument.endArray();
    return parsed;
}

}  // namespace ravu::platform
