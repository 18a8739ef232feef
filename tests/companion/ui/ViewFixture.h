#pragma once

#include <QQuickItem>
#include <optional>
#include <string>

#include "companion/server/ServerTestFixture.h"
#include "companion/ui/AppearanceSetting.h"
#include "companion/ui/DesktopColorScheme.h"
#include "companion/ui/ServerSettings.h"
#include "companion/ui/ShellActions.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "core/support/Curve25519.h"
#include "testing/QmlScene.h"

namespace ravu::testing {

// A device that asks to pair over the network instead of scanning the code.
class PairingDevice {
public:
    PairingDevice(std::uint16_t port, std::string name)
        : m_connection(port, Bytes(32)),
          m_key(Curve25519PrivateKey::generate()),
          m_request(
              PairRequest::make(Uuid::random(), std::move(name), ClientPlatform::iPhone, m_key.publicKey().raw())) {}

    void ask() { m_connection.sendRaw(RavuPairingHandshake::encodeFrame(pairing::Request{m_request})); }

    // The server's answer, once it comes.
    std::optional<RavuPairingMessage> answer() {
        const auto header = m_connection.take(RavuPairingHandshake::kHeaderLength);
        if (!header) return std::nullopt;
        // The magic, then the body's length as a control frame writes it.
        const auto length = RavuFrameCodec::readFrameLength(ByteView(*header).subspan(4));
        const auto body = m_connection.take(static_cast<std::size_t>(length));
        if (!body) return std::nullopt;
        return RavuPairingHandshake::decodePayload(*body);
    }
    RavuPairingPayload open(const PairApproved& approval) const {
        return RavuPairingHandshake::openApproval(approval, m_key);
    }
    TestClient& connection() { return m_connection; }

private:
    TestClient m_connection;
    Curve25519PrivateKey m_key;
    PairRequest m_request;
};

// The objects the views are given, around a real server on loopback ports of its own.
struct ViewFixture : ServerFixture {
    ViewFixture() {
        access.set(platform::HostAccess{.inputInjection = true, .screenCapture = true});
        permissions.refresh();
        started();
        settings.emplace(*server);
    }

    QVariantMap properties() {
        return {{"server", QVariant::fromValue<QObject*>(&*server)},
                {"settings", QVariant::fromValue<QObject*>(&*settings)},
                {"shell", QVariant::fromValue<QObject*>(&shell)},
                {"appearance", QVariant::fromValue<QObject*>(&appearance)}};
    }
    // A client that has greeted, so the server lists it.
    TestClient& greetedClient(std::string deviceName) {
        TestClient& client = connect();
        client.greet(std::move(deviceName));
        return client;
    }
    QString pendingCode() const {
        return server->pendingPairRequest() ? QString::fromStdString(server->pendingPairRequest()->verificationCode)
                                            : QString();
    }

    ui::DesktopColorScheme desktop{false};
    ui::AppearanceSetting appearance{preferences, desktop};
    std::optional<ui::ServerSettings> settings;
    int openRequests = 0;
    ui::ShellActions shell{{.openSetupWindow = [this] { ++openRequests; },
                            .copyDiagnostics = {},
                            .quit = {},
                            .supportID = [] { return QStringLiteral("RAVU-AB12-CD34"); }}};
};

}  // namespace ravu::testing
