#include <gtest/gtest.h>

#include "core/protocol/PythonPeer.h"
#include "core/protocol/RavuPairingHandshake.h"
#include "testing/Hex.h"
#include "testing/companion/server/ServerTestFixture.h"

namespace ravu {
namespace {

using testing::ServerFixture;
using testing::spinUntil;

TEST(ServerUsb, ANewTunnelGetsThePairingPayloadUnaskedAndThenServesControlFrames) {
    ServerFixture f;
    RavuServer& server = f.started();
    Bytes autoPair;
    auto& device = f.connectUSB(12, &autoPair);
    ASSERT_GT(autoPair.size(), 8u);
    const auto message = RavuPairingHandshake::decodePayload(ByteView(autoPair).subspan(8));
    const auto* payload = std::get_if<pairing::UsbAutoPair>(&message);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->payload.secretData(), f.secret());
    EXPECT_EQ(payload->payload.tcpPort, server.tcpPort());
    EXPECT_EQ(payload->payload.udpPort, server.udpPort());
    const auto events = testing::recordedEventNames(f.telemetry);
    EXPECT_NE(std::find(events.begin(), events.end(), "mac_usb_autopair_sent"), events.end());

    device.greet("Cabled Phone");
    ASSERT_EQ(server.connectedClients().size(), 1u);
    EXPECT_TRUE(server.connectedClients()[0].isUSB);
    EXPECT_EQ(server.statusMessage(), "Connected to Cabled Phone (USB)");
    EXPECT_TRUE(spinUntil([&] { return server.attachedUSBDeviceCount() == 1; }));
}

// The cable is the consent: the frame a new tunnel receives unasked is read by a peer written
// apart from the server, which finds everything it needs to connect.
TEST(ServerUsb, TheAutoPairFrameIsReadByAnIndependentPeer) {
    ServerFixture f;
    RavuServer& server = f.started();
    Bytes autoPair;
    f.connectUSB(7, &autoPair);
    const auto decoded = parseJson(testing::pythonPeer({"read-pairing-frame"}, testing::toHex(autoPair)));
    ASSERT_TRUE(decoded.contains("usbAutoPair")) << decoded.dump();
    const auto& payload = decoded["usbAutoPair"]["_0"];
    EXPECT_EQ(payload["hostID"], f.identity().hostID.toString());
    EXPECT_EQ(payload["secretBase64"], f.identity().secretBase64);
    EXPECT_EQ(payload["tcpPort"], server.tcpPort());
    EXPECT_EQ(payload["udpPort"], server.udpPort());
    EXPECT_EQ(payload["endpoints"].size(), static_cast<std::size_t>(server.endpoints().size()));
}

TEST(ServerUsb, StopClosesTheTunnelsAndForgetsTheDevices) {
    ServerFixture f;
    RavuServer& server = f.started();
    auto& device = f.connectUSB(3);
    ASSERT_TRUE(spinUntil([&] { return server.attachedUSBDeviceCount() == 1; }));
    server.stop();
    EXPECT_EQ(server.attachedUSBDeviceCount(), 0);
    EXPECT_TRUE(device.waitForClose());
}

}  // namespace
}  // namespace ravu
