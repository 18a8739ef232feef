/*
 * Opens the TCP and UDP ports, announces the TCP service and turns new TCP and USB connections
 * into sessions. A listener stays local until it is bound, so a failed start leaves the member as
 * it was and returns false. After a bind the real port is published and the pairing URI rebuilt,
 * since the URI carries both ports. Sockets and USB tunnels both end in m_sessions->open, after
 * room is sought among the unproven sessions.
 */
#include <QTcpServer>
#include <QTcpSocket>
#include <cerrno>
#include <cstring>

#include "companion/network/TCPSocketChannel.h"
#include "companion/server/HostName.h"
#include "companion/server/LeftButtonHold.h"
#include "companion/server/PairingCoordinator.h"
#include "companion/server/RavuServer.h"
#include "companion/server/SessionTable.h"
#include "companion/server/UdpInputListener.h"
#include "platform/Logging.h"
#include "platform/QueuedCall.h"
#include "platform/discovery/ServiceAdvertiser.h"

namespace ravu {
bool RavuServer::startTCPListener() {
    auto listener = std::make_unique<QTcpServer>();
    // The dual-stack address: IPv4 and IPv6 clients alike.
    if (!listener->listen(QHostAddress::Any, m_options.tcpPort)) {
        const QString description = listener->errorString();
        setStatusMessage(QStringLiteral("Failed to bind TCP port: ") + description);
        qCCritical(lcNetwork, "TCP bind error: %s", qUtf8Printable(description));
        return false;
    }
    // The slot reads m_tcpListener, which is set only further down. That works because Qt reports
    // connections from the event loop, after this method has returned.
    connect(listener.get(), &QTcpServer::newConnection, this, &RavuServer::acceptTCPConnections);
    connect(listener.get(), &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError) {
        if (!m_tcpListener) return;
        const QString description = m_tcpListener->errorString();
        setStatusMessage(QStringLiteral("Network error: ") + description);
        qCCritical(lcNetwork, "TCP listener failed: %s", qUtf8Printable(description));
    });
    m_tcpListener = std::move(listener);
    // The port is read back from the socket: with 0 in the options the system picks a free one. It
    // must be set before the URI and the advertisement, which both use m_tcpPort.
    setTcpPort(m_tcpListener->serverPort());
    m_pairing->rebuildPairingURI();
    qCInfo(lcNetwork, "TCP listener ready on port %hu", m_tcpPort);
    advertiseService();
    return true;
}

void RavuServer::advertiseService() {
    platform::ServiceDescription service;
    service.name = hostDisplayName(m_options.machineInfoFile);
    service.type = std::string(RavuConstants::bonjourServiceType);
    service.port = m_tcpPort;
    service.txt = {{"hostID", m_pairing->identity().hostID.toString()}};
    setAdvertisementStatus(QStringLiteral("starting"), {});
    // The old advertisement is let go before its successor is requested, so the two are not held
    // side by side.
    m_advertisement.reset();
    // Reports come from the advertiser's thread; one of a replaced advertisement may still arrive
    // after the new one's start, so each carries the advertisement it belongs to.
    const std::uint64_t generation = ++m_advertisementGeneration;
    m_advertisement =
        m_services.advertiser.advertise(service, [this, generation](const platform::AdvertisementStatus& status) {
            // The state's number is the index, so the names must stay in the enum's order with one
            // for each state; value 1 gives "advertised".
            static constexpr const char* kStates[] = {"starting", "advertised", "daemonNotRunning", "failed"};
            const QString state = QString::fromLatin1(kStates[static_cast<int>(status.state)]);
            const QString problem = QString::fromStdString(status.reason);
            // The generation is compared only on this object's thread, where it is also raised: a
            // report made under 3 that arrives once the count is 4 is dropped. The strings are
            // copies, because status is only borrowed for the call.
            postQueued(this, [this, generation, state, problem] {
                if (generation == m_advertisementGeneration) setAdvertisementStatus(state, problem);
            });
        });
}

void RavuServer::setAdvertisementStatus(const QString& state, const QString& problem) {
    // Repeated reports stop here, so the signal means a real change.
    if (state == m_advertisementState && problem == m_advertisementProblem) return;
    m_advertisementState = state;
    m_advertisementProblem = problem;
    Q_EMIT advertisementChanged();
}

// While every unproven session is still receiving its first frame, new connections wait in the
// listener's queue (and the system's backlog behind it) until one of them is done.
void RavuServer::acceptTCPConnections() {
    // The loop runs until the queue is empty, so sockets left by an earlier pause are picked up as
    // well.
    while (m_tcpListener && m_tcpListener->hasPendingConnections()) {
        if (!m_sessions->makeRoomForUnproven()) {
            // Without the pause Qt would go on accepting sockets into its own queue while none can
            // be served.
            m_tcpListener->pauseAccepting();
            return;
        }
        std::unique_ptr<QTcpSocket> socket(m_tcpListener->nextPendingConnection());
        // Taken now because the socket is moved into the channel below and can no longer be asked.
        const std::string peer = socket->peerAddress().toString().toStdString();
        // A failure here costs only the keep-alive; the connection is still served.
        if (!applyTcpKeepAlive(static_cast<int>(socket->socketDescriptor()), m_options.tcpKeepAlive)) {
            qCWarning(lcNetwork, "No keep-alive on the connection from %s: %s", peer.c_str(), std::strerror(errno));
        }
        m_sessions->open(TCPSocketChannel::create(std::move(socket)), peer);
    }
}

bool RavuServer::startUDPListener() {
    auto listener = std::make_unique<UdpInputListener>(
        UdpInputListener::Context{*m_pairing->cipher(), m_replayGuard,
                                  [this](const RavuDatagram& datagram) {
                                      // A datagram belongs to no session, hence nullopt. Running
                                      // it through m_leftButton lets a drag held by datagrams be
                                      // released later by releaseDatagramDrag.
                                      m_leftButton->run(std::nullopt, [&] { m_injector->handleDatagram(datagram); });
                                  },
                                  m_services.injector.events});
    QString description;
    if (!listener->bind(m_options.udpPort, description)) {
        setStatusMessage(QStringLiteral("Failed to bind UDP port: ") + description);
        qCCritical(lcNetwork, "UDP bind error: %s", qUtf8Printable(description));
        return false;
    }
    m_udpListener = std::move(listener);
    setUdpPort(m_udpListener->localPort());
    m_pairing->rebuildPairingURI();
    qCInfo(lcNetwork, "UDP input listener ready on port %hu", m_udpPort);
    return true;
}

void RavuServer::acceptUSBChannel(std::shared_ptr<USBFileDescriptorChannel> channel) {
    if (!m_started) {
        channel->cancel();  // opened just before a stop: a stopped server serves nobody
        return;
    }
    // A channel without a device ID is labelled "usb:-1".
    const auto deviceID = channel->usbDeviceID().value_or(-1);
    // A tunnel cannot be held back: it opens even when no unproven session could give way.
    m_sessions->makeRoomForUnproven();
    // The session exists before the pairing offer goes out, so it is in place when the device
    // answers.
    m_sessions->open(channel, "usb:" + std::to_string(deviceID));
    m_pairing->offerUsbAutoPair(*channel);
}

}  // namespace ravu
