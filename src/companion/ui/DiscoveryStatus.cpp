/*
 * Passes the server's advertisement state and endpoints on without caching: each getter asks the
 * server again, and both server signals are folded into one change signal.
 */
#include "companion/ui/DiscoveryStatus.h"

#include "companion/server/RavuServer.h"

namespace ravu::ui {

DiscoveryStatus::DiscoveryStatus(RavuServer& server, QObject* parent) : QObject(parent), m_server(server) {
    connect(&server, &RavuServer::advertisementChanged, this, &DiscoveryStatus::changed);
    connect(&server, &RavuServer::endpointsChanged, this, &DiscoveryStatus::changed);
}

bool DiscoveryStatus::advertised() const { return state() == QLatin1String("advertised"); }

QString DiscoveryStatus::state() const { return m_server.advertisementState(); }

QString DiscoveryStatus::reason() const { return m_server.advertisementProblem(); }

QStringList DiscoveryStatus::addresses() const {
    QStringList reachable = m_server.endpoints();
    // Filters the local list, so the server's own stays whole; an entry with ".local" anywhere but
    // at its end is kept.
    if (!advertised())
        reachable.removeIf([](const QString& address) { return address.endsWith(QLatin1String(".local")); });
    return reachable;
}

}  // namespace ravu::ui
